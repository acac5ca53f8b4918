#include "FormatInput.h"

#include "CodecObjects.h"
#include "IsoBoxes.h"
#include "IsoIndex.h"
#include "Picture.h"
#include "PngChunks.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace ravel {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// What opening a container may read: the header and FFmpeg's probe of the
// first packets (probesize and analyzeduration bound the probe itself).
constexpr int64_t kOpenBytes = 64 * 1024 * 1024;
constexpr int64_t kProbeBytes = 5 * 1024 * 1024;
constexpr int64_t kAnalyzeMicroseconds = 5 * 1000 * 1000;
// What one packet may take, far above any frame of a real attachment.
constexpr int64_t kFrameBytes = 32 * 1024 * 1024;
constexpr std::chrono::seconds kTimeBudget(5);
// A run of zeros this long in a stream without an index is padding, never
// media: no encoder writes it, and sound that silent is no sound worth playing.
constexpr int64_t kZeroRunBytes = 4 * 1024 * 1024;
constexpr int64_t kZeroBlock = 4096;
constexpr char kNoProtocol[] = "none";

void quietFfmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Text files would otherwise pass as ANSI art "video".
bool isTextFormat(const char* name)
{
    return std::strcmp(name, "tty") == 0;
}

// True when the block at offset reads as zeros only.
bool zeroBlock(ReadStream* stream, int64_t offset)
{
    unsigned char block[kZeroBlock];
    const int64_t got = stream->readAt(offset, block, kZeroBlock);
    return got > 0 && std::all_of(block, block + got, [](unsigned char byte) { return byte == 0; });
}

// Where the zeros of [from, to) that reach to begin: the byte after the last
// one that is not zero.
int64_t endOfData(ReadStream* stream, int64_t from, int64_t to)
{
    unsigned char block[2 * kZeroBlock];
    const int64_t got = stream->readAt(from, block, std::min<int64_t>(to - from, sizeof(block)));
    for (int64_t at = got; at > 0; --at) {
        if (block[at - 1] != 0)
            return from + at;
    }
    return from;
}

// Zeros are no frame of a stream that has no index (MP3, ADTS, raw, a
// picture): a run this long ends its media, whatever follows. A container
// that states where its data lies (a PCM header's sample count, an index)
// keeps its zeros: there they are samples, digital silence.
bool statesItsExtent(ReadStream* stream)
{
    unsigned char head[16] = {};
    if (stream->readAt(0, head, sizeof(head)) != int64_t(sizeof(head)))
        return false;
    const auto tag = [&head](int at, const char* name) { return std::equal(name, name + 4, head + at); };
    static const unsigned char kWave64[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                              0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    static const unsigned char kEbml[4] = {0x1A, 0x45, 0xDF, 0xA3};
    return ((tag(0, "RIFF") || tag(0, "RF64")) && tag(8, "WAVE"))
        || (tag(0, "FORM") && (tag(8, "AIFF") || tag(8, "AIFC"))) || tag(0, "caff") || tag(0, ".snd")
        || std::equal(kWave64, kWave64 + 16, head) || std::equal(kEbml, kEbml + 4, head) || isIsoMedia(head);
}

// True when length bytes from offset on read as zeros.
bool zerosFrom(ReadStream* stream, int64_t offset, int64_t length)
{
    std::vector<unsigned char> block(64 * 1024);
    for (int64_t at = offset; at < offset + length;) {
        const int64_t want = std::min<int64_t>(int64_t(block.size()), offset + length - at);
        if (stream->readAt(at, block.data(), want) != want
            || !std::all_of(block.begin(), block.begin() + want, [](unsigned char byte) { return byte == 0; }))
            return false;
        at += want;
    }
    return true;
}

} // namespace

FormatInput::FormatInput(ReadStream* stream, const std::atomic<bool>* interrupt)
    : m_stream(holdStream(stream))
    , m_interrupt(interrupt)
{
}

FormatInput::~FormatInput()
{
    if (!m_context)
        return;
    AVIOContext* io = m_context->pb;
    avformat_close_input(&m_context);
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

bool FormatInput::open(bool findStreamInfo)
{
    quietFfmpeg();
    if (!m_stream || m_context)
        return false;
    m_end = mediaEnd(m_stream.get());
    if (m_end < 0) {
        m_sizeKnown = false;
        m_end = INT64_MAX;
    }
    if (!indexBounded(m_stream.get(), m_end) || !pngWithinBounds(m_stream.get()))
        return false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, this, readPacket, nullptr, seek) : nullptr;
    m_context = avformat_alloc_context();
    if (!io || !m_context) {
        if (io)
            avio_context_free(&io);
        av_free(buffer);
        avformat_free_context(m_context);
        m_context = nullptr;
        return false;
    }
    m_context->pb = io;
    m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_context->interrupt_callback = AVIOInterruptCB{interrupted, this};
    // A playlist or a reference file would have FFmpeg open the addresses
    // and paths it names: local files, other protocols, any server. The
    // whitelist names no protocol, and demuxers hand it on to what they open.
    m_context->protocol_whitelist = av_strdup(kNoProtocol);
    m_context->probesize = kProbeBytes;
    m_context->max_analyze_duration = kAnalyzeMicroseconds;
    bound(kOpenBytes);
    if (avformat_open_input(&m_context, nullptr, nullptr, nullptr) < 0) {
        // avformat_open_input frees the context but never custom I/O.
        av_freep(&io->buffer);
        avio_context_free(&io);
        return false;
    }
    const bool ok = !m_exhausted && m_context->iformat && !isTextFormat(m_context->iformat->name);
    unbound();
    return ok && (!findStreamInfo || probeStreams());
}

bool FormatInput::probeStreams()
{
    // The probe decodes a frame of each stream: a picture larger than
    // decoders may make is left without a size rather than decoded.
    std::vector<AVDictionary*> options(m_context->nb_streams, nullptr);
    for (unsigned i = 0; i < m_context->nb_streams; ++i)
        av_dict_set_int(&options[i], "max_pixels", maxPicturePixels(m_context->streams[i]), 0);
    bound(kOpenBytes);
    const int found = avformat_find_stream_info(m_context, options.data());
    unbound();
    for (AVDictionary*& streamOptions : options)
        av_dict_free(&streamOptions);
    return found >= 0 && !m_exhausted;
}

int FormatInput::readFrame(AVPacket* packet)
{
    const int64_t bytes = std::min(kFrameBytes, m_packetBytesLeft);
    bound(bytes);
    int read = av_read_frame(m_context, packet);
    if (m_packetBytesLeft != INT64_MAX)
        m_packetBytesLeft -= bytes - m_bytesLeft;
    unbound();
    // FFmpeg hands out what it gathered before the failed read; a packet cut
    // at the bound is no packet of the file.
    if (read >= 0 && m_exhausted) {
        av_packet_unref(packet);
        read = AVERROR_INVALIDDATA;
    }
    return read;
}

void FormatInput::bound(int64_t bytes)
{
    m_bytesLeft = bytes;
    m_deadline = Clock::now() + kTimeBudget;
}

void FormatInput::unbound()
{
    m_bytesLeft = INT64_MAX;
    m_deadline = Clock::time_point::max();
}

int FormatInput::readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<FormatInput*>(opaque);
    if (interrupted(opaque))
        return AVERROR_EXIT;
    // Past the bound the rest of the stream is unreadable for good, or each
    // further packet would read as far again.
    if (self->m_bytesLeft <= 0)
        self->m_exhausted = true;
    if (self->m_exhausted)
        return AVERROR_INVALIDDATA;
    if (self->m_position >= self->m_end)
        return AVERROR_EOF;
    const int64_t wanted = std::min({static_cast<int64_t>(size), self->m_bytesLeft, self->m_end - self->m_position});
    const int64_t got = self->m_stream->readAt(self->m_position, buffer, wanted);
    if (got < 0)
        return AVERROR(EIO);
    if (got == 0)
        return AVERROR_EOF;
    self->m_position += got;
    self->m_bytesLeft -= got;
    return static_cast<int>(got);
}

int64_t FormatInput::seek(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<FormatInput*>(opaque);
    const int64_t size = self->m_end;
    if (!self->m_sizeKnown && ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE || (whence & ~AVSEEK_FORCE) == SEEK_END))
        return -1;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += self->m_position;
        break;
    case SEEK_END:
        offset += size;
        break;
    default:
        return -1;
    }
    if (offset < 0)
        return -1;
    self->m_position = offset;
    return offset;
}

int FormatInput::interrupted(void* opaque)
{
    const auto* self = static_cast<FormatInput*>(opaque);
    return (self->m_interrupt && self->m_interrupt->load()) || Clock::now() > self->m_deadline ? 1 : 0;
}

int64_t mediaEnd(ReadStream* stream)
{
    const int64_t size = stream ? stream->size() : 0;
    // An address is read as it comes; its end is never fetched ahead, and
    // one of unknown size (-1) is read until the server stops.
    if (size < kZeroRunBytes || stream->urlSource() || statesItsExtent(stream))
        return size;
    // A run of zeros at least as long as the media before it holds a power
    // of two; one reaching the end holds the last block. Each mark found in
    // zeros is followed back to where they begin, then the run is measured.
    std::vector<int64_t> marks;
    for (int64_t mark = kZeroRunBytes; mark < size - kZeroBlock; mark *= 2)
        marks.push_back(mark);
    marks.push_back(size - kZeroBlock);
    int64_t data = 0;
    for (const int64_t mark : marks) {
        if (!zeroBlock(stream, mark)) {
            data = mark;
            continue;
        }
        int64_t zeros = mark;
        while (zeros - data > kZeroBlock) {
            const int64_t middle = data + (zeros - data) / 2;
            (zeroBlock(stream, middle) ? zeros : data) = middle;
        }
        const int64_t start = zeroBlock(stream, data) ? data : endOfData(stream, data, zeros + kZeroBlock);
        if (zerosFrom(stream, start, kZeroRunBytes))
            return start;
        data = mark;
    }
    return size;
}

int64_t readHead(ReadStream* stream, unsigned char* head, int64_t length)
{
    return stream ? stream->readAt(0, head, length) : -1;
}

void jpegOrientation(ReadStream* stream, int* rotation, int* mirror)
{
    // Where a phone writes it: in the APP1 segment at the file's start.
    std::vector<unsigned char> head(64 * 1024);
    const int64_t length = std::max<int64_t>(readHead(stream, head.data(), int64_t(head.size())), 0);
    orientationPair(exifOrientation(head.data(), size_t(length)), rotation, mirror);
}

} // namespace ravel
