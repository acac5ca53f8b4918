#include "MediaProber.h"

#include "DurationBound.h"
#include "FileTimes.h"

#include "CodecObjects.h"
#include "CodecTables.h"
#include "HeifTiles.h"
#include "PictureScale.h"
#include "ProbeFacts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}
#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace ravel {

namespace {

constexpr int64_t kMostPixelsForAThumbnail = 16LL * 1024 * 1024;

// The CPU time a frame's search may take where a file has no index of its
// key frames: a small share of the open's budget.
constexpr int64_t kFrameSearchCpuNanoseconds = 500 * 1000 * 1000;

// The decoding thread's CPU time (its decoder runs on it alone); 0 when the
// clock cannot be read, which leaves the search unbounded but by the budget.
int64_t threadCpuNanoseconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The time, in the stream's time base, of the key frame nearest target, as
// the file's index gives it; false for a file without an index.
bool nearestKeyFrame(AVStream* stream, int64_t target, int64_t* key)
{
    const int before = av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
    const int after = av_index_search_timestamp(stream, target, 0);
    const AVIndexEntry* earlier = before >= 0 ? avformat_index_get_entry(stream, before) : nullptr;
    const AVIndexEntry* later = after >= 0 ? avformat_index_get_entry(stream, after) : nullptr;
    if (!earlier && !later)
        return false;
    const bool takeLater = later && (!earlier || later->timestamp - target < target - earlier->timestamp);
    *key = takeLater ? later->timestamp : earlier->timestamp;
    return true;
}

bool isStillPicture(const char* name)
{
    const size_t length = std::strlen(name);
    return std::strcmp(name, "image2") == 0 || (length > 5 && std::strcmp(name + length - 5, "_pipe") == 0);
}

// JPEG pictures one after the other are Motion JPEG.
bool holdsMoreThanOnePicture(FormatInput& input)
{
    AVPacket* packet = av_packet_alloc();
    int pictures = 0;
    while (packet && pictures < 2 && input.readFrame(packet) >= 0) {
        ++pictures;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return pictures > 1;
}

// AVIF is HEIF holding AV1: its file type's brand says so.
bool isAvif(ReadStream* stream)
{
    unsigned char head[12];
    return readHead(stream, head, sizeof(head)) == sizeof(head) && std::memcmp(head + 4, "ftyp", 4) == 0
        && (std::memcmp(head + 8, "avif", 4) == 0 || std::memcmp(head + 8, "avis", 4) == 0);
}

struct HeifHandleFree
{
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
using HeifHandlePtr = std::unique_ptr<heif_image_handle, HeifHandleFree>;

struct HeifImageFree
{
    void operator()(heif_image* image) const { heif_image_release(image); }
};

} // namespace

bool MediaProber::open(ReadStream* stream)
{
    close();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!stream)
        return false;
    m_stream = holdStream(stream);
    if (openAnimatedWebp() || openHeif() || openWithFfmpeg())
        return true;
    m_webp.reset();
    m_heif.reset();
    m_stream.reset();
    m_metadata.clear();
    m_formatName.clear();
    m_hasAudio = m_hasPicture = false;
    return false;
}

void MediaProber::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_webp.reset();
    m_heif.reset();
    m_packets.reset();
    m_decodedTime = 0;
    m_stream.reset();
    m_images.clear();
    m_selected = 0;
    m_formatName.clear();
    m_hasAudio = false;
    m_hasPicture = false;
    m_videoIndex = -1;
    m_jpeg = false;
    m_width = m_height = 0;
    m_rotation = m_mirror = 0;
    m_duration = 0;
    m_canSeek = false;
    m_videoCodec = m_audioCodec = 0;
    m_metadata.clear();
    m_chapters.clear();
}

bool MediaProber::openAnimatedWebp()
{
    unsigned char head[32];
    const int64_t headLength = std::max<int64_t>(readHead(m_stream.get(), head, sizeof(head)), 0);
    if (!WebpAnimation::isAnimated(head, static_cast<size_t>(headLength)))
        return false;
    auto webp = std::make_unique<WebpAnimation>();
    if (!webp->open(m_stream.get()))
        return false;
    // Named as FFmpeg names its still WebP reader: a sticker, moving or not, is a picture.
    m_formatName = "webp_pipe";
    m_hasPicture = true;
    m_width = webp->width();
    m_height = webp->height();
    m_duration = webp->duration();
    m_webp = std::move(webp);
    return true;
}

bool MediaProber::openHeif()
{
    auto heif = std::make_unique<HeifInput>(m_stream.get());
    if (!heif->open())
        return false;
    const int count = heif_context_get_number_of_top_level_images(heif->context());
    m_images.resize(static_cast<size_t>(count));
    heif_context_get_list_of_top_level_image_IDs(heif->context(), m_images.data(), count);
    heif_item_id primary = 0;
    heif_context_get_primary_image_ID(heif->context(), &primary);
    for (int i = 1; i < count; ++i) {
        if (m_images[static_cast<size_t>(i)] == primary) {
            const std::string index = std::to_string(i + 1);
            addMetadata("thumbnail_index", index.data(), index.size());
        }
    }
    m_heif = std::move(heif);
    m_formatName = "HEIC";
    m_videoCodec = libraryCodecId(isAvif(m_stream.get()) ? AV_CODEC_ID_AV1 : AV_CODEC_ID_HEVC);
    m_hasPicture = true;
    return selectImageLocked(0);
}

bool MediaProber::openWithFfmpeg()
{
    FormatInput input(m_stream.get());
    if (!input.open(false))
        return false;
    AVFormatContext* context = input.context();
    m_formatName = context->iformat->name;
    unsigned char head[64 * 1024];
    const int64_t headLength = std::max<int64_t>(readHead(m_stream.get(), head, sizeof(head)), 0);
    // A still picture whose header gives its size needs no probe, which
    // would decode it once more than the frame asked for.
    int headerWidth = 0;
    int headerHeight = 0;
    const bool sized = isStillPicture(m_formatName.c_str())
        && stillPictureSize(head, static_cast<size_t>(headLength), &headerWidth, &headerHeight);
    if (!sized && !input.probeStreams())
        return false;
    std::vector<unsigned char> cover;
    bool fixedSizeSamples = context->nb_streams > 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        fixedSizeSamples = fixedSizeSamples && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO
            && av_get_exact_bits_per_sample(stream->codecpar->codec_id) > 0;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (!m_hasAudio)
                m_audioCodec = libraryCodecId(stream->codecpar->codec_id);
            m_hasAudio = true;
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
                if (cover.empty() && stream->attached_pic.size > 0)
                    cover.assign(stream->attached_pic.data, stream->attached_pic.data + stream->attached_pic.size);
            } else if (!m_hasPicture) {
                m_hasPicture = true;
                m_videoIndex = static_cast<int>(i);
                m_videoCodec = libraryCodecId(stream->codecpar->codec_id);
                m_width = stream->codecpar->width;
                m_height = stream->codecpar->height;
                m_rotation = displayRotation(stream);
                m_jpeg = stream->codecpar->codec_id == AV_CODEC_ID_MJPEG;
            }
        }
    }
    const AVDictionaryEntry* tag = nullptr;
    while ((tag = av_dict_get(context->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        addMetadata(tag->key, tag->value, std::strlen(tag->value));
    for (unsigned i = 0; i < context->nb_chapters; ++i) {
        const AVChapter* source = context->chapters[i];
        Chapter chapter;
        chapter.start = av_rescale_q(source->start, source->time_base, AV_TIME_BASE_Q);
        const int64_t end = av_rescale_q(source->end, source->time_base, AV_TIME_BASE_Q);
        // A chapter without its times (an end missing) or past what the file holds is none.
        if (source->start == AV_NOPTS_VALUE || source->end == AV_NOPTS_VALUE || chapter.start < 0 || end < chapter.start
            || !isChapterOfFile(chapter.start, end - chapter.start, m_stream->size()))
            continue;
        chapter.length = end - chapter.start;
        if (const AVDictionaryEntry* title = av_dict_get(source->metadata, "title", nullptr, 0))
            chapter.title = title->value;
        m_chapters.push_back(chapter);
    }
    if (!cover.empty())
        readCover(cover);
    if (sized) {
        m_width = headerWidth;
        m_height = headerHeight;
    }
    // A JPEG keeps its orientation in EXIF.
    if (m_hasPicture && !m_rotation)
        orientationPair(exifOrientation(head, static_cast<size_t>(headLength)), &m_rotation, &m_mirror);
    if (m_formatName == "jpeg_pipe" && holdsMoreThanOnePicture(input))
        m_formatName = "mjpeg";
    m_duration = context->duration != AV_NOPTS_VALUE && context->duration > 0
        ? durationTheBytesHold(context->duration, m_stream->size())
        : 0;
    m_canSeek = m_hasPicture && m_duration > 0 && !isStillPicture(m_formatName.c_str());
    m_statedDuration = fixedSizeSamples ? m_duration : 0;
    return m_hasAudio || m_hasPicture;
}

void MediaProber::readCover(const std::vector<unsigned char>& cover)
{
    addMetadata("cover_image", cover.data(), cover.size());
    if (m_hasPicture)
        return;
    // A song shows its cover: its size and orientation are the picture's.
    if (stillPictureSize(cover.data(), cover.size(), &m_width, &m_height)) {
        orientationPair(exifOrientation(cover.data(), cover.size()), &m_rotation, &m_mirror);
        return;
    }
    StreamPtr stream(ReadStream::openMemory(cover.data(), static_cast<int64_t>(cover.size()), false));
    FormatInput input(stream.get());
    if (input.open() && input.context()->nb_streams > 0) {
        const AVCodecParameters* parameters = input.context()->streams[0]->codecpar;
        m_width = parameters->width;
        m_height = parameters->height;
    }
    orientationPair(exifOrientation(cover.data(), cover.size()), &m_rotation, &m_mirror);
}

void MediaProber::addMetadata(const std::string& key, const void* bytes, size_t length)
{
    Metadata entry;
    const auto* begin = static_cast<const unsigned char*>(bytes);
    entry.bytes.assign(begin, begin + length);
    entry.bytes.push_back(0);
    entry.length = static_cast<int64_t>(length);
    m_metadata[key] = std::move(entry);
}

const MediaProber::Metadata* MediaProber::metadata(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_metadata.find(key);
    return found == m_metadata.end() ? nullptr : &found->second;
}

bool MediaProber::selectImage(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return selectImageLocked(index);
}

bool MediaProber::selectImageLocked(int index)
{
    if (!m_heif)
        return index == 0 && m_hasPicture;
    if (index < 0 || index >= static_cast<int>(m_images.size()))
        return false;
    heif_image_handle* handle = nullptr;
    if (heif_context_get_image_handle(m_heif->context(), m_images[static_cast<size_t>(index)], &handle).code
        != heif_error_Ok)
        return false;
    m_selected = index;
    m_width = heif_image_handle_get_width(handle);
    m_height = heif_image_handle_get_height(handle);
    heif_image_handle_release(handle);
    return true;
}

int MediaProber::width() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return swapsSides(m_rotation) ? m_height : m_width;
}

int MediaProber::height() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return swapsSides(m_rotation) ? m_width : m_height;
}

void MediaProber::orientation(int* rotation, int* mirror) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (rotation)
        *rotation = m_rotation;
    if (mirror)
        *mirror = m_mirror;
}

void MediaProber::setOrientation(int rotation, int mirror)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rotation = ((rotation / 90 * 90) % 360 + 360) % 360;
    m_mirror = mirror ? 1 : 0;
}

unsigned char* MediaProber::decodeFrame(int64_t time, int width, int height)
{
    unsigned char* whole = nullptr;
    if (decodeHeifGridWhole(time, width, height, &whole))
        return whole;
    return encodeBmp(decodePicture(time, width, height));
}

bool MediaProber::decodeHeifGridWhole(int64_t time, int width, int height, unsigned char** bmp)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stream || !m_heif || (width > 0 && height > 0))
        return false;
    // A grid at its own size goes tile by tile into the BMP file, not into a
    // full-size picture, its scaled copy and then the file.
    heif_image_handle* opened = nullptr;
    const heif_item_id item = m_images[static_cast<size_t>(m_selected)];
    if (heif_context_get_image_handle(m_heif->context(), item, &opened).code != heif_error_Ok)
        return false;
    HeifHandlePtr handle(opened);
    HeifGrid grid;
    if (heif_image_handle_has_alpha_channel(opened) || !m_heif->decodable(opened, item)
        || !grid.open(m_stream.get(), item))
        return false;
    // Its own size is its descriptor's, as libheif makes it, whatever its
    // 'ispe' claims. A tile that fails here would fail libheif's decode too,
    // or leave it pixels no tile sets: the grid is refused, not decoded again.
    int shownWidth = 0;
    int shownHeight = 0;
    gridShownSize(grid, &shownWidth, &shownHeight);
    if (int64_t(shownWidth) * shownHeight <= kMaxPicturePixels)
        *bmp = decodeGridBmp(grid, m_rotation, m_mirror != 0);
    if (*bmp)
        m_decodedTime = time;
    return true;
}

Picture MediaProber::decodePicture(int64_t time, int width, int height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stream || !m_hasPicture)
        return {};
    // Decoders work on the stored picture; the orientation turns it afterwards.
    if (swapsSides(m_rotation))
        std::swap(width, height);
    Picture picture;
    if (m_webp)
        picture = decodeWebp(time, width, height);
    else
        picture = m_heif ? decodeHeif(width, height) : decodeVideo(time, width, height);
    m_decodedTime = time;
    return orient(picture, m_rotation, m_mirror != 0);
}

unsigned char* MediaProber::currentPicture(int width, int height)
{
    int64_t time = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        time = m_decodedTime;
    }
    return decodeFrame(time, width, height);
}

bool MediaProber::packetsCut() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets && m_packets->exhausted();
}

bool MediaProber::readPacket(int64_t* presentation, int64_t* decoding, int64_t* duration)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stream || m_heif || m_webp)
        return false;
    if (!m_packets) {
        m_packets = std::make_unique<FormatInput>(m_stream.get());
        if (!m_packets->open())
            return false;
        m_packets->limitPackets(kPacketWalkBytes);
    }
    AVFormatContext* context = m_packets->context();
    if (!context)
        return false;
    PacketPtr packet(av_packet_alloc());
    if (!packet || m_packets->readFrame(packet.get()) < 0)
        return false;
    const AVRational base = context->streams[packet->stream_index]->time_base;
    const auto microseconds = [&base](int64_t value) {
        return value == AV_NOPTS_VALUE ? INT64_MIN : av_rescale_q(value, base, AV_TIME_BASE_Q);
    };
    *presentation = microseconds(packet->pts);
    *decoding = microseconds(packet->dts);
    *duration = av_rescale_q(packet->duration, base, AV_TIME_BASE_Q);
    // The encoder's priming that the edit list drops (AAC's first 1024
    // samples) is no part of what plays.
    size_t sideSize = 0;
    const uint8_t* skip = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &sideSize);
    const int rate = context->streams[packet->stream_index]->codecpar->sample_rate;
    if (skip && sideSize >= 4 && rate > 0 && *presentation != INT64_MIN) {
        const int64_t skipped = std::min(*duration, av_rescale(AV_RL32(skip), AV_TIME_BASE, rate));
        *presentation += skipped;
        *duration -= skipped;
    }
    return true;
}

ProbeFacts MediaProber::facts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ProbeFacts facts;
    facts.formatName = m_formatName;
    facts.hasAudio = m_hasAudio;
    facts.hasPicture = m_hasPicture;
    facts.canSeek = m_canSeek;
    facts.videoCodec = m_videoCodec;
    facts.audioCodec = m_audioCodec;
    facts.rotation = m_rotation;
    facts.mirror = m_mirror;
    facts.duration = m_duration;
    facts.statedDuration = m_statedDuration;
    facts.metadata = m_metadata;
    facts.chapters = m_chapters;
    if (!m_heif)
        facts.sizes.emplace_back(m_width, m_height);
    for (const heif_item_id item : m_heif ? m_images : std::vector<uint32_t>()) {
        heif_image_handle* handle = nullptr;
        if (heif_context_get_image_handle(m_heif->context(), item, &handle).code != heif_error_Ok) {
            facts.sizes.emplace_back(-1, -1);
            continue;
        }
        facts.sizes.emplace_back(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
        heif_image_handle_release(handle);
    }
    return facts;
}

bool MediaProber::targetSize(int* width, int* height, int nativeWidth, int nativeHeight) const
{
    if (*width <= 0 || *height <= 0) {
        *width = nativeWidth;
        *height = nativeHeight;
    }
    // Never more pixels than a decoder may make, whatever was asked.
    const int64_t pixels = static_cast<int64_t>(*width) * *height;
    if (pixels > kMaxPicturePixels) {
        const double shrink = std::sqrt(static_cast<double>(kMaxPicturePixels) / static_cast<double>(pixels));
        *width = std::max(1, static_cast<int>(*width * shrink));
        *height = std::max(1, static_cast<int>(*height * shrink));
    }
    return *width > 0 && *height > 0 && *width <= kMaxPictureSide && *height <= kMaxPictureSide;
}

Picture MediaProber::decodeHeif(int width, int height)
{
    heif_image_handle* primary = nullptr;
    if (heif_context_get_image_handle(m_heif->context(), m_images[static_cast<size_t>(m_selected)], &primary).code
        != heif_error_Ok)
        return {};
    HeifHandlePtr handle(primary);
    const int nativeWidth = heif_image_handle_get_width(primary);
    const int nativeHeight = heif_image_handle_get_height(primary);
    const bool asksNative = width <= 0 || height <= 0;
    if (!targetSize(&width, &height, nativeWidth, nativeHeight))
        return {};
    // A stored thumbnail at least as large as asked spares decoding the full
    // picture; one of any size stands in for a picture too large to decode,
    // unless the picture itself was asked for (an export keeps the file then).
    const bool tooLarge = !asksNative && static_cast<int64_t>(nativeWidth) * nativeHeight > kMaxPicturePixels;
    heif_item_id item = m_images[static_cast<size_t>(m_selected)];
    heif_item_id thumbnailId = 0;
    if (heif_image_handle_get_list_of_thumbnail_IDs(primary, &thumbnailId, 1) == 1) {
        heif_image_handle* thumbnail = nullptr;
        if (heif_image_handle_get_thumbnail(primary, thumbnailId, &thumbnail).code == heif_error_Ok) {
            const int thumbnailWidth = heif_image_handle_get_width(thumbnail);
            const int thumbnailHeight = heif_image_handle_get_height(thumbnail);
            if ((thumbnailWidth >= width && thumbnailHeight >= height) || tooLarge) {
                handle.reset(thumbnail);
                item = thumbnailId;
                width = std::min(width, thumbnailWidth);
                height = std::min(height, thumbnailHeight);
            } else {
                heif_image_handle_release(thumbnail);
            }
        }
    }
    // A thumbnail is decoded from a picture of at most this size (a 12-megapixel
    // photo without a stored thumbnail, about 1 s of CPU); a larger one without
    // a stored thumbnail has none, whatever the machine's load, where its
    // decode (3.4-5.5 s for 48 megapixels) would have met the open's budget or
    // not by how busy the machine was.
    if (!asksNative && item == m_images[static_cast<size_t>(m_selected)]
        && int64_t(nativeWidth) * nativeHeight > kMostPixelsForAThumbnail)
        return {};
    if (!m_heif->decodable(handle.get(), item))
        return {};
    // A grid shown much smaller than its size is averaged down a tile at a
    // time; a 48-megapixel photo never lies in memory whole for a thumbnail.
    HeifGrid grid;
    if (!heif_image_handle_has_alpha_channel(handle.get())
        && int64_t(width) * height * 8 <= int64_t(heif_image_handle_get_width(handle.get()))
                * heif_image_handle_get_height(handle.get())
        && grid.open(m_stream.get(), item)) {
        int shownWidth = 0;
        int shownHeight = 0;
        gridShownSize(grid, &shownWidth, &shownHeight);
        if (shownWidth == heif_image_handle_get_width(handle.get())
            && shownHeight == heif_image_handle_get_height(handle.get()))
            return decodeGridScaled(grid, width, height);
    }
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, HeifImageFree> image(decoded);
    const int decodedWidth = heif_image_get_width(decoded, heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(decoded, heif_channel_interleaved);
    // Its own size is the one libheif decodes it at: a picture's coded size
    // (turned and cropped as it shows), a grid's descriptor's, whatever its
    // 'ispe' claims.
    if (asksNative && item == m_images[static_cast<size_t>(m_selected)]) {
        width = height = 0;
        if (!targetSize(&width, &height, decodedWidth, decodedHeight))
            return {};
    } else if (item == m_images[static_cast<size_t>(m_selected)]
               && (decodedWidth != nativeWidth || decodedHeight != nativeHeight)) {
        // A thumbnail asked by the sides claimed shows the picture decoded, as
        // the export writes it: in its proportions, within the size asked,
        // never enlarged past it.
        const double scale = std::min({1.0, double(width) / decodedWidth, double(height) / decodedHeight});
        width = std::max(1, static_cast<int>(decodedWidth * scale));
        height = std::max(1, static_cast<int>(decodedHeight * scale));
    }
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    const int lines[4] = {stride, 0, 0, 0};
    return scaleToBgra(planes, lines, AV_PIX_FMT_RGBA, decodedWidth, decodedHeight, width, height);
}

Picture MediaProber::decodeWebp(int64_t time, int width, int height)
{
    if (!targetSize(&width, &height, m_webp->width(), m_webp->height()))
        return {};
    const Picture canvas = m_webp->frameAt(time);
    if (canvas.isNull() || (width == canvas.width && height == canvas.height))
        return canvas;
    const uint8_t* planes[4] = {canvas.pixels.data(), nullptr, nullptr, nullptr};
    const int lines[4] = {canvas.width * 4, 0, 0, 0};
    return scaleToBgra(planes, lines, AV_PIX_FMT_BGRA, canvas.width, canvas.height, width, height);
}

Picture MediaProber::decodeVideo(int64_t time, int width, int height)
{
    // A still picture needs no second probe, which would decode it once more.
    FormatInput input(m_stream.get());
    if (!input.open(!isStillPicture(m_formatName.c_str())) || m_videoIndex < 0
        || m_videoIndex >= static_cast<int>(input.context()->nb_streams))
        return {};
    // A JPEG too large to decode whole is decoded at a fraction of its size.
    const int lowres = m_jpeg ? jpegLowres(m_width, m_height) : 0;
    if (lowres < 0)
        return {};
    AVStream* stream = input.context()->streams[m_videoIndex];
    const CodecPtr codec = openDecoder(stream, 1, lowres);
    if (!codec)
        return {};
    int64_t target = time > 0 ? av_rescale_q(time, AV_TIME_BASE_Q, stream->time_base) : 0;
    // A thumbnail (a size asked for) is the key frame nearest its time: one
    // frame's decode, whatever the distance between key frames. A frame at
    // its own size is the one at its time.
    const bool keyFrameOnly = time > 0 && width > 0 && height > 0 && nearestKeyFrame(stream, target, &target);
    if (keyFrameOnly)
        av_seek_frame(input.context(), m_videoIndex, target, AVSEEK_FLAG_BACKWARD);
    else if (time > 0)
        av_seek_frame(input.context(), -1, time, AVSEEK_FLAG_BACKWARD);
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    FramePtr kept(av_frame_alloc());
    bool haveFrame = false;
    bool draining = false;
    const int64_t startedAt = threadCpuNanoseconds();
    // The first frame at or past the time, else the last one before the end.
    while (true) {
        if (!draining) {
            const int read = input.readFrame(packet.get());
            if (read < 0) {
                draining = true;
                avcodec_send_packet(codec.get(), nullptr);
            } else {
                const bool video = packet->stream_index == m_videoIndex;
                if (video)
                    avcodec_send_packet(codec.get(), packet.get());
                av_packet_unref(packet.get());
                // The key frame alone: the decoder hands it over at once.
                if (video && keyFrameOnly) {
                    draining = true;
                    avcodec_send_packet(codec.get(), nullptr);
                }
            }
        }
        bool reached = false;
        int received = 0;
        while ((received = avcodec_receive_frame(codec.get(), frame.get())) >= 0) {
            av_frame_unref(kept.get());
            av_frame_move_ref(kept.get(), frame.get());
            haveFrame = true;
            const int64_t pts = kept->best_effort_timestamp;
            // A time far from its key frame (a 4K video's second of frames)
            // would cost the worker its whole budget: past this share of
            // it the frame decoded last stands in, a moment early.
            if (pts == AV_NOPTS_VALUE || pts >= target
                || threadCpuNanoseconds() - startedAt > kFrameSearchCpuNanoseconds) {
                reached = true;
                break;
            }
        }
        if (reached || (draining && received == AVERROR_EOF) || (draining && received < 0 && received != AVERROR(EAGAIN)))
            break;
    }
    if (!haveFrame || !targetSize(&width, &height, kept->width, kept->height))
        return {};
    return scaleToBgra(kept->data, kept->linesize, kept->format, kept->width, kept->height, width, height);
}

} // namespace ravel
