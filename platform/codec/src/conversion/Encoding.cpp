/*
 * Encodes or copies the pictures and sound of a conversion into an FFmpeg output that writes
 * through a ReadStream instead of a file. Free helpers read typed settings from an
 * OutputParam::Scope by name and index, choose the input's streams and measure its playing length.
 * StreamWriter turns the stream into an AVIOContext, and also serves any further files the muxer
 * opens. OutputTrack owns one output stream: openCopy remuxes source packets through copyPacket,
 * while openVideo and openAudio build an encoder fed by encodeVideo (PictureFilter, drainPictures,
 * encode) or by encodeAudio (resampler, SoundFilter, sample fifo, encode). A track is opened by
 * one of these three calls before anything is written, and finish flushes its filters and encoder
 * once at the end.
 */
#include "Encoding.h"

#include "CodecTables.h"
#include "PictureFilter.h"
#include "SoundFilter.h"
#include "FormatInput.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>

namespace ravel {

namespace {

// Used when audio_bitrate is unset and the codec is neither Vorbis nor Opus; it is in bits per
// second, since openAudio scales a setting given in kbit/s by 1000.
constexpr int64_t kDefaultAudioBitrate = 128000;
// The fifo's starting capacity, and the longest silent frame that silence() builds at once;
// av_audio_fifo_write grows the fifo when more is written.
constexpr int kFifoSamples = 4096;
// The pixels of the pictures the threads of one picture encoder work on together.
constexpr int64_t kThreadPixels = 4LL * 1920 * 1080;
// Shared by every track in the process and read whenever an encoder is opened; 0 leaves FFmpeg to
// choose its own thread count.
std::atomic<int> g_threadLimit{0};

const AVCodec* encoderFor(unsigned libraryId, const std::string& name)
{
    const AVCodecID codec = ffmpegCodecId(libraryId);
    // A named encoder counts only for the codec the ids ask for.
    if (!name.empty()) {
        const AVCodec* named = avcodec_find_encoder_by_name(name.c_str());
        if (named && named->id == codec)
            return named;
    }
    if (codec == AV_CODEC_ID_H264) {
        if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264"))
            return x264;
    }
    return codec == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(codec);
}

// A container of pictures only without a codec table (GIF, APNG, WebP)
// writes a single track of its own codec; its header refuses anything else.
bool containerTakes(const AVFormatContext* output, const AVCodecContext* encoder)
{
    // Formats that can judge codecs themselves (a query function, a tag table or a default audio
    // codec) are left to the muxer's header check. Only the picture-only case below is decided
    // here: the first stream, holding video, in the format's own video codec.
    const AVOutputFormat* format = output->oformat;
    if (format->query_codec || format->codec_tag || format->audio_codec != AV_CODEC_ID_NONE)
        return true;
    return output->nb_streams == 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO
        && encoder->codec_id == format->video_codec;
}

// Null when the container refuses the encoder or its parameters cannot be copied. The stream
// starts with the encoder's time base, which the muxer may change when it writes its header, so
// encode rescales each packet to the stream's base.
AVStream* addStream(AVFormatContext* output, const AVCodecContext* encoder)
{
    if (!containerTakes(output, encoder))
        return nullptr;
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        return nullptr;
    stream->time_base = encoder->time_base;
    return stream;
}

} // namespace

void setThreadLimit(int limit)
{
    // A negative limit counts as 0, which setEncoderOptions passes on as thread_count so that
    // FFmpeg picks the count.
    g_threadLimit = limit < 0 ? 0 : limit;
}

int threadLimit()
{
    return g_threadLimit;
}

// A name listed among the integers wins, and when that list is too short the result is the
// fallback, without looking at the doubles. Example: numbers {2.6} gives 3, while NaN or 1e19
// gives the fallback, because the 9.0e18 bound keeps llround inside int64_t.
int64_t setting(const OutputParam::Scope& scope, const char* name, size_t index, int64_t fallback)
{
    const auto found = scope.integers.find(name);
    if (found != scope.integers.end())
        return found->second.size() > index ? found->second[index] : fallback;
    // A whole-number setting given as doubles counts as the nearest integers.
    const auto numbers = scope.numbers.find(name);
    if (numbers == scope.numbers.end() || numbers->second.size() <= index)
        return fallback;
    const double value = numbers->second[index];
    return std::isfinite(value) && std::fabs(value) < 9.0e18 ? std::llround(value) : fallback;
}

// The mirror of setting: doubles first, then integers widened. A name present with too few values
// gives the fallback.
double number(const OutputParam::Scope& scope, const char* name, size_t index, double fallback)
{
    const auto found = scope.numbers.find(name);
    if (found != scope.numbers.end())
        return found->second.size() > index ? found->second[index] : fallback;
    const auto integers = scope.integers.find(name);
    return integers != scope.integers.end() && integers->second.size() > index
        ? static_cast<double>(integers->second[index])
        : fallback;
}

// A missing text reads as empty, which callers such as setTitleAndChapters treat as unset.
std::string text(const OutputParam::Scope& scope, const char* name)
{
    const auto found = scope.texts.find(name);
    return found == scope.texts.end() ? std::string() : found->second;
}

// chooseStreams gives formats in this set no video stream, even when the input has one.
bool isAudioOnlyFormat(const std::string& format)
{
    static const std::set<std::string> audioOnly = {"mp3", "ipod", "m4a", "wav", "adts", "flac", "ogg"};
    return audioOnly.count(format) > 0;
}

// m4a is written by FFmpeg's ipod muxer. Any other name points into the caller's string, so it is
// valid only while that string lives.
const char* muxerName(const std::string& format)
{
    if (format.empty())
        return nullptr;
    return format == "m4a" ? "ipod" : format.c_str();
}

// An unknown time counts as 0 instead of passing the marker on. Example: 90000 in a 1/90000 base
// gives 1000000.
int64_t microseconds(int64_t time, AVRational base)
{
    return time == AV_NOPTS_VALUE ? 0 : av_rescale_q(time, base, AV_TIME_BASE_Q);
}

namespace {

// From the first packet's start to the last one's end, microseconds; 0 when
// the walk does not reach the end.
int64_t packetsLength(ReadStream* stream)
{
    // A second demuxer over the same stream, kept apart from the caller's context so that the
    // caller's reading position is left alone.
    FormatInput walk(stream);
    if (!walk.open(false))
        return 0;
    // Bounds the cost of the walk. Once the walk is exhausted the result is 0, and playingLength
    // falls back to the container's duration.
    walk.limitPackets(kPacketWalkBytes);
    int64_t first = INT64_MAX;
    int64_t end = INT64_MIN;
    PacketPtr packet(av_packet_alloc());
    // Packets of every stream count, and those without a pts are skipped. Example: a first pts of
    // 0 and a last packet at 9.98 s lasting 20 ms give 10 s.
    while (packet && walk.readFrame(packet.get()) >= 0) {
        const AVRational base = walk.context()->streams[packet->stream_index]->time_base;
        if (packet->pts != AV_NOPTS_VALUE) {
            first = std::min(first, av_rescale_q(packet->pts, base, AV_TIME_BASE_Q));
            end = std::max(end, av_rescale_q(packet->pts + packet->duration, base, AV_TIME_BASE_Q));
        }
        av_packet_unref(packet.get());
    }
    return walk.exhausted() || first == INT64_MAX ? 0 : std::max<int64_t>(0, end - first);
}

} // namespace

// 0 when the container states no positive duration, and this holds even for AMR, whose packet walk
// is only tried once a duration exists.
int64_t playingLength(const AVFormatContext* input, ReadStream* stream)
{
    if (input->duration <= 0 || input->duration == AV_NOPTS_VALUE)
        return 0;
    // An AMR voice note states no length: FFmpeg's guess from its bitrate is
    // off by a tenth of a second or more, its packets are not.
    if (std::strcmp(input->iformat->name, "amr") == 0) {
        if (const int64_t walked = packetsLength(stream))
            return walked;
    }
    // Matches any demuxer name that begins with matroska, such as FFmpeg's "matroska,webm". For
    // these the duration counts from zero, so a positive start is taken off: a duration of 10 s
    // with a start of 2 s gives 8 s.
    const bool countsFromZero = std::strncmp(input->iformat->name, "matroska", 8) == 0;
    const int64_t start = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
    return countsFromZero && start > 0 ? std::max<int64_t>(0, input->duration - start) : input->duration;
}

// Uses the decoder's best-effort timestamp in the packet time base; 0 when it is unknown.
int64_t frameTime(const AVFrame* frame, const AVCodecContext* decoder)
{
    return microseconds(frame->best_effort_timestamp, decoder->pkt_timebase);
}

void setTitleAndChapters(AVFormatContext* output, const OutputParam::Scope& settings,
                         const std::vector<OutputParam::Chapter>& chapters)
{
    const std::string title = text(settings, "title");
    if (!title.empty())
        av_dict_set(&output->metadata, "title", title.c_str(), 0);
    // Chapters are appended straight onto the output's array, in microseconds (AV_TIME_BASE_Q), so
    // each chapter's start and length must be in microseconds too. If an allocation fails, the
    // remaining chapters are skipped and those already added stay.
    for (const OutputParam::Chapter& chapter : chapters) {
        auto* added = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!added || av_dynarray_add_nofree(&output->chapters, reinterpret_cast<int*>(&output->nb_chapters), added) < 0) {
            av_free(added);
            return;
        }
        // Read after the append, so the ids run 1, 2, 3 in the order given.
        added->id = output->nb_chapters;
        added->time_base = AV_TIME_BASE_Q;
        added->start = chapter.start;
        added->end = chapter.start + chapter.length;
        if (!chapter.title.empty())
            av_dict_set(&added->metadata, "title", chapter.title.c_str(), 0);
    }
}

// The caller owns the returned dictionary, which is null when no option is set. A nonzero
// fast_start asks the MP4-family muxers to move their index to the front of the file.
AVDictionary* muxerOptions(const OutputParam::Scope& settings)
{
    AVDictionary* options = nullptr;
    if (setting(settings, "fast_start", 0, 0) != 0)
        av_dict_set(&options, "movflags", "+faststart", 0);
    return options;
}

namespace {

// Allocated with av_malloc because the AVIOContext takes the buffer over and may replace it; the
// destructor frees the context's current buffer.
constexpr int kWriterBuffer = 64 * 1024;

} // namespace

// The context receives this writer as its opaque pointer, so that the static callbacks can find
// it. The writing flag only sets write_flag; the read, write and seek callbacks are always given.
StreamWriter::StreamWriter(ReadStream* stream, bool writing) : m_stream(holdStream(stream))
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(kWriterBuffer));
    m_context = buffer ? avio_alloc_context(buffer, kWriterBuffer, writing ? 1 : 0, this, &StreamWriter::readPacket,
                                            &StreamWriter::writePacket, &StreamWriter::seek)
                       : nullptr;
    // A failed avio_alloc_context does not take ownership of the buffer, so it is freed here; a
    // null m_context then tells the owner that the writer cannot be used.
    if (!m_context)
        av_free(buffer);
}

StreamWriter::~StreamWriter()
{
    if (m_context) {
        // Buffered bytes are flushed before the free so that they reach the stream. The buffer is
        // freed through the context because FFmpeg may have swapped it.
        if (m_context->write_flag)
            avio_flush(m_context);
        av_freep(&m_context->buffer);
        avio_context_free(&m_context);
    }
}

// The output reads and writes through this writer. CUSTOM_IO keeps FFmpeg from closing pb itself,
// and the io_open and io_close2 hooks send any further file the muxer opens to a new writer over
// the same stream. The writer must therefore outlive the output context.
void StreamWriter::attach(AVFormatContext* output)
{
    output->pb = m_context;
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    output->opaque = this;
    output->io_open = &StreamWriter::openAgain;
    output->io_close2 = &StreamWriter::closeAgain;
}

// The URL is ignored: each extra file starts at position 0 of the same stream, reading or writing
// as the flags say. The new writer is reached through its context's opaque pointer and is deleted
// in closeAgain.
int StreamWriter::openAgain(AVFormatContext* output, AVIOContext** context, const char*, int flags,
                            AVDictionary**)
{
    auto* again = new StreamWriter(static_cast<StreamWriter*>(output->opaque)->m_stream.get(),
                                   (flags & AVIO_FLAG_WRITE) != 0);
    if (!again->m_context) {
        delete again;
        return AVERROR(ENOMEM);
    }
    *context = again->m_context;
    return 0;
}

// Deleting the writer flushes its context and frees it together with its buffer.
int StreamWriter::closeAgain(AVFormatContext*, AVIOContext* context)
{
    delete static_cast<StreamWriter*>(context->opaque);
    return 0;
}

// Reads at this writer's own position. Zero bytes maps to end of file and a negative count maps to
// an I/O error.
int StreamWriter::readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<StreamWriter*>(opaque);
    const int64_t got = self->m_stream->readAt(self->m_position, buffer, size);
    if (got <= 0)
        return got == 0 ? AVERROR_EOF : AVERROR(EIO);
    self->m_position += got;
    return static_cast<int>(got);
}

// A short write counts as a failure, and the position does not move.
int StreamWriter::writePacket(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<StreamWriter*>(opaque);
    if (self->m_stream->writeAt(self->m_position, buffer, size) != size)
        return AVERROR(EIO);
    self->m_position += size;
    return size;
}

// The AVSEEK_FORCE bit is ignored, and a position past the end is allowed; only a negative one is
// refused. Example: with a size of 1000, SEEK_END and offset -10 give 990.
int64_t StreamWriter::seek(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<StreamWriter*>(opaque);
    const int64_t size = self->m_stream->size();
    if (whence == AVSEEK_SIZE)
        return size;
    const int64_t base = (whence & ~AVSEEK_FORCE) == SEEK_CUR ? self->m_position
        : (whence & ~AVSEEK_FORCE) == SEEK_END                ? size
                                                              : 0;
    if (base + offset < 0)
        return AVERROR(EINVAL);
    self->m_position = base + offset;
    return self->m_position;
}

// With item < 0, the video stream is av_find_best_stream's pick. Otherwise it is the item-th video
// stream that is not an attached picture, counted from 0, and found tells whether that stream
// exists. Example: streams audio, cover art, video, video with item 1 pick stream 3.
StreamChoice chooseStreams(AVFormatContext* input, const std::string& format, const OutputParam::Scope& settings,
                           int item)
{
    StreamChoice choice;
    int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (item >= 0) {
        video = -1;
        int seen = 0;
        for (unsigned i = 0; i < input->nb_streams && video < 0; ++i) {
            const AVStream* stream = input->streams[i];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
                && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && seen++ == item)
                video = static_cast<int>(i);
        }
        choice.found = video >= 0;
    }
    // Video is kept only when it is not cover art, the format is not audio-only and codec_ids[0]
    // is not kNoCodec; codec_ids[1] gates the audio in the same way.
    if (video >= 0 && !(input->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC) && !isAudioOnlyFormat(format)
        && static_cast<unsigned>(setting(settings, "codec_ids", 0, 0)) != kNoCodec)
        choice.video = video;
    if (static_cast<unsigned>(setting(settings, "codec_ids", 1, 0)) != kNoCodec)
        choice.audio = std::max(-1, av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0));
    return choice;
}

OutputTrack::OutputTrack() = default;

OutputTrack::~OutputTrack()
{
    swr_free(&m_resampler);
    av_channel_layout_uninit(&m_sourceLayout);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
}

// Remuxes without re-encoding, and only when the muxer answers exactly 1 (supported) for the
// codec; an answer of unknown counts as a refusal.
bool OutputTrack::openCopy(AVFormatContext* output, const AVStream* source)
{
    if (avformat_query_codec(output->oformat, source->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1)
        return false;
    stream = avformat_new_stream(output, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0)
        return false;
    // Clearing the tag lets the output container choose its own tag for the codec, because the
    // source container's tag may not be valid in it.
    stream->codecpar->codec_tag = 0;
    // Starts in the source's base; copyPacket rescales from the source's base to whatever base the
    // stream ends up with.
    stream->time_base = source->time_base;
    // A phone's portrait video stays upright: the turn the player applies goes along.
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(source, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix) {
        uint8_t* copied = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (!copied)
            return false;
        std::memcpy(copied, matrix, size);
    }
    return true;
}

namespace {

// Quality (percent, 100 the best), profile and threads as the settings ask, on an encoder not yet opened.
void setEncoderOptions(AVCodecContext* encoder, const AVCodec* codec, const OutputParam::Scope& settings,
                       const char* quality)
{
    // multithread 0 forces a single thread. Any other value uses the shared limit, where 0 lets
    // the encoder choose.
    encoder->thread_count = setting(settings, "multithread", 0, 1) == 0 ? 1 : threadLimit();
    // Each thread of a picture encoder holds pictures of its own: large pictures get fewer, so that the memory
    // of one conversion stays bounded whatever its size.
    // MJPEG keeps no pictures (and takes no frame threads with a bitrate).
    if (codec->type == AVMEDIA_TYPE_VIDEO && codec->id != AV_CODEC_ID_MJPEG && encoder->width > 0 && encoder->height > 0) {
        // Example: 3840x2160 equals kThreadPixels and gives 1 thread, while 1280x720 gives 9. The
        // cap is applied only when it is below the CPU count: an automatic count (0) becomes the
        // cap, and a set count becomes the smaller of the two.
        const int threads = static_cast<int>(
            std::max<int64_t>(1, kThreadPixels / (int64_t(encoder->width) * encoder->height)));
        if (threads < av_cpu_count())
            encoder->thread_count = encoder->thread_count == 0 ? threads : std::min(encoder->thread_count, threads);
        // x264 looks ahead over pictures of its own as well.
        if (threads == 1)
            av_opt_set(encoder->priv_data, "x264-params", "rc-lookahead=4:sync-lookahead=0", 0);
    }
    // Unset (-1) leaves the encoder's own defaults. A value above 100 counts as 100, and any
    // negative value counts as unset.
    const int64_t percent = setting(settings, quality, 0, -1);
    // A picture bitrate given with the quality caps it.
    const bool capped = codec->type == AVMEDIA_TYPE_VIDEO && encoder->bit_rate > 0;
    if (percent >= 0) {
        // worse runs from 0 (the best) to 1. Example: 75 percent gives worse 0.25, which is crf
        // 12.75, a picture quantiser of 8.5, an MP3 quality of 2.25, or a factor of 1.525 for
        // other sound.
        const double worse = (100 - std::min<int64_t>(percent, 100)) / 100.0;
        // x264 and x265 take a constant rate factor (0 to 51, lower is better); the others a
        // fixed quantiser: 1 to 31 for pictures, LAME's 0 to 9 or a factor up to 2 for sound.
        if (av_opt_set_double(encoder->priv_data, "crf", 51 * worse, 0) >= 0) {
            if (capped) {
                // With a crf, the bitrate turns into a rate cap: a maximum rate equal to the
                // bitrate and a buffer of twice it, clamped to int. bit_rate is then cleared so
                // that the encoder does not aim at an average rate instead.
                encoder->rc_max_rate = encoder->bit_rate;
                encoder->rc_buffer_size = static_cast<int>(std::min<int64_t>(INT_MAX, 2 * encoder->bit_rate));
                encoder->bit_rate = 0;
            }
        } else {
            // FFmpeg's AAC encoder reads a quantiser of 0 as none at all: its scale starts above it.
            const double scale = codec->type == AVMEDIA_TYPE_VIDEO ? 1 + 30 * worse
                : codec->id == AV_CODEC_ID_MP3                     ? 9 * worse
                                                                   : 0.1 + 1.9 * (1 - worse);
            if (capped) {
                // The rate control aims at the bitrate, never finer than the quantiser asked.
                encoder->qmin = static_cast<int>(std::lround(scale));
            } else {
                // Without a bitrate the encoder runs at a fixed quantiser, given in lambda units;
                // drainPictures copies that value into each picture.
                encoder->flags |= AV_CODEC_FLAG_QSCALE;
                encoder->global_quality = static_cast<int>(scale * FF_QP2LAMBDA);
            }
        }
    }
}

// The profiles each encoder writes, with the picture format they need (NONE:
// the encoder's first) and the name the x264 and x265 wrappers take them by.
struct ProfileFormat
{
    AVCodecID codec;
    int profile;
    AVPixelFormat format;
    const char* name; // null: the encoder writes it without being told
};

// Looked up by codec id and profile number. A profile not listed makes pictureFormatFor refuse the
// encoder, and constrained baseline is passed to the wrapper under the name baseline.
constexpr ProfileFormat kProfileFormats[] = {
    {AV_CODEC_ID_H264, FF_PROFILE_H264_BASELINE, AV_PIX_FMT_NONE, "baseline"},
    {AV_CODEC_ID_H264, FF_PROFILE_H264_CONSTRAINED_BASELINE, AV_PIX_FMT_NONE, "baseline"},
    {AV_CODEC_ID_H264, FF_PROFILE_H264_MAIN, AV_PIX_FMT_NONE, "main"},
    {AV_CODEC_ID_H264, FF_PROFILE_H264_HIGH, AV_PIX_FMT_NONE, "high"},
    {AV_CODEC_ID_H264, FF_PROFILE_H264_HIGH_10, AV_PIX_FMT_YUV420P10, "high10"},
    {AV_CODEC_ID_H264, FF_PROFILE_H264_HIGH_422, AV_PIX_FMT_YUV422P, "high422"},
    {AV_CODEC_ID_H264, FF_PROFILE_H264_HIGH_444_PREDICTIVE, AV_PIX_FMT_YUV444P, "high444"},
    {AV_CODEC_ID_HEVC, FF_PROFILE_HEVC_MAIN, AV_PIX_FMT_NONE, "main"},
    {AV_CODEC_ID_HEVC, FF_PROFILE_HEVC_MAIN_10, AV_PIX_FMT_YUV420P10, "main10"},
    {AV_CODEC_ID_HEVC, FF_PROFILE_HEVC_MAIN_STILL_PICTURE, AV_PIX_FMT_NONE, "mainstillpicture"},
    {AV_CODEC_ID_MPEG4, FF_PROFILE_MPEG4_SIMPLE, AV_PIX_FMT_NONE, nullptr},
    {AV_CODEC_ID_MJPEG, FF_PROFILE_MJPEG_HUFFMAN_BASELINE_DCT, AV_PIX_FMT_NONE, nullptr},
};

// The picture format for the settings' profile, which is set on the
// encoder: 10-bit pictures for H.264 High 10 and HEVC Main 10. NONE when the
// encoder cannot write the profile or its pictures.
AVPixelFormat pictureFormatFor(AVCodecContext* encoder, const AVCodec* codec, const OutputParam::Scope& settings)
{
    // The default is the encoder's first listed format, or yuv420p when the encoder lists none.
    // Without a second video_profile value, neither the profile nor the format is changed.
    AVPixelFormat format = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    const int64_t profile = setting(settings, "video_profile", 1, -1);
    if (profile < 0)
        return format;
    const ProfileFormat* found = nullptr;
    for (const ProfileFormat& known : kProfileFormats) {
        if (known.codec == codec->id && known.profile == profile)
            found = &known;
    }
    // A profile that was asked for but is unknown for this codec returns NONE, which makes
    // openVideoEncoder fail.
    if (!found)
        return AV_PIX_FMT_NONE;
    encoder->profile = static_cast<int>(profile);
    if (found->name)
        av_opt_set(encoder->priv_data, "profile", found->name, 0);
    if (found->format != AV_PIX_FMT_NONE)
        format = found->format;
    // The chosen format must appear in the encoder's list, and an encoder that lists nothing is
    // assumed to take it. Example: High 10 on an encoder without yuv420p10 gives NONE.
    for (const AVPixelFormat* offered = codec->pix_fmts; offered && *offered != AV_PIX_FMT_NONE; ++offered) {
        if (*offered == format)
            return format;
    }
    return codec->pix_fmts ? AV_PIX_FMT_NONE : format;
}

// The codec's sample format closest to the sample width the settings ask for (1: 16 bits, 2: 32 bits).
AVSampleFormat sampleFormatFor(const AVCodec* codec, const OutputParam::Scope& settings)
{
    // Takes the first listed format of the right byte width, packed or planar. Example:
    // sample_format 2 on an encoder listing s16p, fltp gives fltp, and a width with no match gives
    // the first format.
    const AVSampleFormat first = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    const int64_t width = setting(settings, "sample_format", 0, 0);
    if (width <= 0 || !codec->sample_fmts)
        return first;
    const int bytes = width == 1 ? 2 : 4;
    for (const AVSampleFormat* format = codec->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format) {
        if (av_get_bytes_per_sample(*format) == bytes)
            return *format;
    }
    return first;
}

// On a tie the rate listed first wins, and an encoder with no list takes any rate. Example: 96000
// against 44100 and 48000 gives 48000.
int nearestRate(const AVCodec* codec, int rate)
{
    const int* offered = codec->supported_samplerates;
    if (!offered || *offered == 0)
        return rate;
    int nearest = *offered;
    for (; *offered != 0; ++offered) {
        if (std::abs(*offered - rate) < std::abs(nearest - rate))
            nearest = *offered;
    }
    return nearest;
}

// The input's count of channels when the codec takes it, else the most it takes below it (5.1 to stereo for MP3).
int nearestChannels(const AVCodec* codec, int channels)
{
    // An encoder with no list takes any count. When nothing lies below, the smallest count above
    // is used: 1 channel against 2 and 6 gives 2.
    if (!codec->ch_layouts || codec->ch_layouts[0].nb_channels == 0)
        return channels;
    int below = 0;
    int above = 0;
    for (const AVChannelLayout* offered = codec->ch_layouts; offered->nb_channels != 0; ++offered) {
        const int count = offered->nb_channels;
        if (count == channels)
            return channels;
        if (count < channels)
            below = std::max(below, count);
        else if (above == 0 || count < above)
            above = count;
    }
    return below > 0 ? below : above;
}

// An HDR video (HLG, PQ) keeps its colour description, which a colour-managed
// player needs to show it as filmed, and its 10 bits where the encoder takes
// them and no profile was asked.
void keepColours(AVCodecContext* encoder, const AVCodec* codec, const OutputParam::Scope& settings,
                 const AVCodecContext* decoder)
{
    // Only the PQ (SMPTE 2084) and HLG (ARIB STD-B67) transfers count as HDR here; any other input
    // keeps the encoder's default colour fields.
    if (!decoder
        || (decoder->color_trc != AVCOL_TRC_SMPTE2084 && decoder->color_trc != AVCOL_TRC_ARIB_STD_B67))
        return;
    encoder->color_primaries = decoder->color_primaries;
    encoder->color_trc = decoder->color_trc;
    encoder->colorspace = decoder->colorspace;
    if (setting(settings, "video_profile", 1, -1) >= 0)
        return;
    // Only a plain yuv420p encoder is raised to 10 bits, and only when the encoder lists
    // yuv420p10le.
    for (const AVPixelFormat* offered = codec->pix_fmts; offered && *offered != AV_PIX_FMT_NONE; ++offered) {
        if (*offered == AV_PIX_FMT_YUV420P10LE && encoder->pix_fmt == AV_PIX_FMT_YUV420P)
            encoder->pix_fmt = AV_PIX_FMT_YUV420P10LE;
    }
}

} // namespace

bool OutputTrack::openVideo(AVFormatContext* output, const AVCodecContext* decoder, AVRational rate,
                            const OutputParam::Scope& settings, const PictureEffects* effects)
{
    // Uses codec_ids[0], taking the default shown when it is unset, and ignores named encoders, so
    // the choice falls to encoderFor's defaults.
    const unsigned id = static_cast<unsigned>(setting(settings, "codec_ids", 0, 28));
    const AVCodec* codec = encoderFor(id, std::string());
    if (!codec || !effects)
        return false;
    // A missing or invalid input rate falls back to 25 fps. The frame_rate setting (numerator,
    // denominator) may then replace it, and a non-positive result fails.
    if (rate.num <= 0 || rate.den <= 0)
        rate = {25, 1};
    rate.num = static_cast<int>(setting(settings, "frame_rate", 0, rate.num));
    rate.den = static_cast<int>(setting(settings, "frame_rate", 1, rate.den));
    if (rate.num <= 0 || rate.den <= 0)
        return false;
    m_rate = rate;
    // The size is fixed only when both sides are asked; otherwise it is the input's size after
    // crop and rotation.
    const bool sizeAsked = effects->width > 0 && effects->height > 0;
    int width = effects->width;
    int height = effects->height;
    if (!sizeAsked)
        turnedSize(*effects, decoder->width, decoder->height, &width, &height);
    bool opened = openVideoEncoder(output, codec, width, height, settings, decoder);
    // The input's own size is kept where the encoder takes it; one whose pictures cannot take an odd side
    // (4:2:0 H.264) gets the sides of whole chroma samples below it.
    if (!opened && !sizeAsked && encoder && encoder->pix_fmt != AV_PIX_FMT_NONE) {
        const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(encoder->pix_fmt);
        // Example: yuv420p has log2 chroma 1 by 1, so 1281x721 becomes 1280x720; a side smaller
        // than the alignment becomes the alignment itself.
        const int alignX = format ? 1 << format->log2_chroma_w : 1;
        const int alignY = format ? 1 << format->log2_chroma_h : 1;
        const int alignedWidth = std::max(alignX, width / alignX * alignX);
        const int alignedHeight = std::max(alignY, height / alignY * alignY);
        if (alignedWidth != width || alignedHeight != height) {
            width = alignedWidth;
            height = alignedHeight;
            opened = openVideoEncoder(output, codec, width, height, settings, decoder);
        }
    }
    if (!opened)
        return false;
    // The filter turns each picture to the encoder's size, format and rate. check tests that it
    // accepts the decoder's pictures, and is skipped while the decoder's format is still unknown.
    stream = addStream(output, encoder.get());
    m_pictures = std::make_unique<PictureFilter>(effects, width, height, encoder->pix_fmt, rate);
    return stream && (decoder->pix_fmt == AV_PIX_FMT_NONE
                      || m_pictures->check(decoder->width, decoder->height, decoder->pix_fmt));
}

bool OutputTrack::openVideoEncoder(AVFormatContext* output, const AVCodec* codec, int width, int height,
                                   const OutputParam::Scope& settings, const AVCodecContext* decoder)
{
    // A new context is built on each try, replacing the previous one. The time base is 1/rate, so
    // every picture advances pts by 1: 30000/1001 gives 1001/30000.
    encoder.reset(avcodec_alloc_context3(codec));
    if (!encoder)
        return false;
    encoder->width = width;
    encoder->height = height;
    encoder->time_base = av_inv_q(m_rate);
    encoder->framerate = m_rate;
    encoder->sample_aspect_ratio = {1, 1};
    // Must run before avcodec_open2, because it may also set the profile on this context.
    encoder->pix_fmt = pictureFormatFor(encoder.get(), codec, settings);
    if (encoder->pix_fmt == AV_PIX_FMT_NONE)
        return false;
    keepColours(encoder.get(), codec, settings, decoder);
    // Converts kbit/s to bit/s. 0 sets no target, and setEncoderOptions then does not treat the
    // quality as capped.
    encoder->bit_rate = setting(settings, "video_bitrate", 0, 0) * 1000;
    // Must be set before the codec is opened; on encoders without a preset option the call fails
    // and is ignored.
    if (codec->id == AV_CODEC_ID_H264)
        av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
    setEncoderOptions(encoder.get(), codec, settings, "video_quality");
    // Muxers that need global headers get the codec headers as extradata rather than inside the
    // stream.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return avcodec_open2(encoder.get(), codec, nullptr) >= 0;
}

bool OutputTrack::openAudio(AVFormatContext* output, const AVCodecContext* decoder,
                            const OutputParam::Scope& settings, const SoundEffects* effects)
{
    // Uses codec_ids[1], taking the default shown when it is unset; audio_encoder names a
    // preferred encoder, which is used only when it encodes that codec.
    const unsigned id = static_cast<unsigned>(setting(settings, "codec_ids", 1, 86018));
    const AVCodec* codec = encoderFor(id, text(settings, "audio_encoder"));
    if (!codec)
        return false;
    encoder.reset(avcodec_alloc_context3(codec));
    // Without a sound of its own (a background sound over a silent input) the output's defaults; the
    // input's rate and channels where the codec writes them, else the nearest it takes (MP3 has no 96 kHz).
    encoder->sample_rate = static_cast<int>(
        setting(settings, "sample_rate", 0, nearestRate(codec, decoder ? decoder->sample_rate : 44100)));
    av_channel_layout_default(&encoder->ch_layout,
                              static_cast<int>(setting(settings, "channels", 0,
                                                       nearestChannels(codec, decoder ? decoder->ch_layout.nb_channels : 2))));
    encoder->sample_fmt = sampleFormatFor(codec, settings);
    // Unasked, Vorbis and Opus fit their own rate to the sound's (as the
    // command line leaves them): a fixed one is more than they take for
    // 8 or 22.05 kHz mono.
    const int64_t asked = setting(settings, "audio_bitrate", 0, -1);
    const bool fitsItsOwn = codec->id == AV_CODEC_ID_VORBIS || codec->id == AV_CODEC_ID_OPUS;
    // Example: audio_bitrate 192 gives 192000 bit/s; unset, Opus gets 0 and any other codec gets
    // 128000.
    encoder->bit_rate = asked >= 0 ? asked * 1000 : fitsItsOwn ? 0 : kDefaultAudioBitrate;
    // One tick per sample, so nextPts counts the samples encoded so far.
    encoder->time_base = {1, encoder->sample_rate};
    setEncoderOptions(encoder.get(), codec, settings, "audio_quality");
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0)
        return false;
    m_fifo = av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, kFifoSamples);
    stream = m_fifo ? addStream(output, encoder.get()) : nullptr;
    // The sound filter must exist before takeAudioFrom, since resampling pushes its output into
    // m_sounds.
    return stream && useSoundEffects(output, effects) && takeAudioFrom(decoder);
}

// Converts the length from microseconds to samples. Each silent frame goes through encodeAudio as
// if it had been decoded, so the resampler switches to the encoder's own format when the source's
// format differs.
bool OutputTrack::addSilence(AVFormatContext* output, int64_t length)
{
    return silence(av_rescale_q(length, AV_TIME_BASE_Q, encoder->time_base),
                   [this, output](AVFrame* frame) { return encodeAudio(output, frame, false); });
}

// Sends frames of at most kFifoSamples and stops at the first failure; zero or negative samples
// succeed without sending anything.
bool OutputTrack::silence(int64_t samples, const std::function<bool(AVFrame*)>& take)
{
    while (samples > 0) {
        FramePtr frame(av_frame_alloc());
        frame->format = encoder->sample_fmt;
        frame->sample_rate = encoder->sample_rate;
        frame->nb_samples = static_cast<int>(std::min<int64_t>(samples, kFifoSamples));
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0
            || av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, encoder->ch_layout.nb_channels,
                                      encoder->sample_fmt)
                < 0
            || !take(frame.get()))
            return false;
        samples -= frame->nb_samples;
    }
    return true;
}

void OutputTrack::limitSound(int64_t until)
{
    // INT64_MAX stays as it is, meaning no limit, rather than being rescaled; any other until is
    // converted from microseconds to samples.
    m_soundLimit = until == INT64_MAX ? INT64_MAX : av_rescale_q(until, AV_TIME_BASE_Q, encoder->time_base);
}

// Swaps the current sound filter for one with default effects, draining the old one first, then
// pads with silence up to until.
bool OutputTrack::endSound(AVFormatContext* output, int64_t until)
{
    static const SoundEffects neutral;
    return useSoundEffects(output, &neutral) && fillSilence(output, until);
}

// The old filter is closed and drained into the encoder before it is replaced. The new filter is
// built even when draining failed, keeping the encoder's size, format and rate, and the result
// reports the drain.
bool OutputTrack::usePictureEffects(AVFormatContext* output, const PictureEffects* effects)
{
    if (!m_pictures || !effects)
        return false;
    const bool drained = m_pictures->close() && drainPictures(output);
    m_pictures = std::make_unique<PictureFilter>(effects, encoder->width, encoder->height, encoder->pix_fmt, m_rate);
    return drained;
}

bool OutputTrack::useSoundEffects(AVFormatContext* output, const SoundEffects* effects)
{
    if (!effects)
        return false;
    // The old filter is flushed with a null frame, its output is moved to the fifo, and full
    // frames are encoded before it is dropped, so that no sound is lost at the switch.
    if (m_sounds && !(m_sounds->push(nullptr) && drainSound() && encodeAudio(output, nullptr, false)))
        return false;
    m_sounds = std::make_unique<SoundFilter>();
    return m_sounds->open(*effects, encoder.get());
}

bool OutputTrack::takeAudioFrom(const AVCodecContext* decoder)
{
    // With no decoder, the resampler takes the encoder's own format, rate and layout, which is
    // what silence frames carry.
    if (!decoder)
        return resampleFrom(encoder->sample_fmt, encoder->sample_rate, encoder->ch_layout);
    return resampleFrom(decoder->sample_fmt, decoder->sample_rate, decoder->ch_layout);
}

bool OutputTrack::resampleFrom(int format, int rate, const AVChannelLayout& layout)
{
    // Any samples still buffered in the old resampler are drained through the filters before it is
    // freed.
    if (m_resampler && !resample(nullptr, 0))
        return false;
    swr_free(&m_resampler);
    av_channel_layout_uninit(&m_sourceLayout);
    if (av_channel_layout_copy(&m_sourceLayout, &layout) < 0)
        return false;
    m_sourceFormat = format;
    m_sourceRate = rate;
    return swr_alloc_set_opts2(&m_resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                               &m_sourceLayout, static_cast<AVSampleFormat>(format), rate, 0, nullptr)
            >= 0
        && swr_init(m_resampler) >= 0;
}

// A null frame flushes the encoder. Each packet is rescaled to the stream's time base before it is
// written, and packetsWritten counts the packets.
bool OutputTrack::encode(AVFormatContext* output, AVFrame* frame)
{
    if (avcodec_send_frame(encoder.get(), frame) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    int result = 0;
    while ((result = avcodec_receive_packet(encoder.get(), packet.get())) >= 0) {
        // Without a duration the last picture would not count in the file's length.
        if (packet->duration <= 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            packet->duration = 1;
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        ++packetsWritten;
        if (av_interleaved_write_frame(output, packet.get()) < 0)
            return false;
    }
    // EAGAIN means the encoder needs more input and EOF follows a flush; every other result is a
    // failure.
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

bool OutputTrack::copyPacket(AVFormatContext* output, AVPacket* packet, const AVStream* source, int64_t shift)
{
    // shift is in microseconds and moves a later input's packets after the earlier ones. Example:
    // 10 s in a 1/1000 base adds 10000.
    const int64_t offset = av_rescale_q(shift, AV_TIME_BASE_Q, source->time_base);
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts += offset;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts += offset;
    av_packet_rescale_ts(packet, source->time_base, stream->time_base);
    // A later input's first packets may not go back behind the last one's.
    if (packet->dts != AV_NOPTS_VALUE) {
        // Example: a last dts of 500 and a new dts of 480 give 501, and the pts is raised to at
        // least 501.
        packet->dts = std::max(packet->dts, m_lastDts == INT64_MIN ? packet->dts : m_lastDts + 1);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts = std::max(packet->pts, packet->dts);
        m_lastDts = packet->dts;
    }
    packet->stream_index = stream->index;
    packet->pos = -1;
    ++packetsWritten;
    return av_interleaved_write_frame(output, packet) >= 0;
}

bool OutputTrack::encodeVideo(AVFormatContext* output, const AVFrame* decoded, int64_t time)
{
    // A change of size or format inside the stream gets a graph of its own; the old one is emptied first.
    if (m_pictures->changes(decoded) && !(m_pictures->close() && drainPictures(output)))
        return false;
    // time is passed to the filter along with the picture, and every picture the filter yields is
    // encoded straight away.
    return m_pictures->push(decoded, time) && drainPictures(output);
}

bool OutputTrack::endPictures(AVFormatContext* output, int64_t until)
{
    // A track without a picture filter (a sound track) succeeds without doing anything.
    return !m_pictures || (m_pictures->close(until) && drainPictures(output));
}

int64_t OutputTrack::frameLength() const
{
    // One picture's length in microseconds at the output rate: 25/1 gives 40000.
    return av_rescale_q(1, av_inv_q(m_rate), AV_TIME_BASE_Q);
}

bool OutputTrack::fillSilence(AVFormatContext* output, int64_t until)
{
    // The target in samples, minus those already encoded and those waiting in the fifo. Example: 2
    // s at 48 kHz is 96000; with nextPts 90000 and 1000 in the fifo, 5000 silent samples are
    // added, and a negative count adds none.
    const int64_t missing = av_rescale_q(until, AV_TIME_BASE_Q, encoder->time_base) - nextPts
        - av_audio_fifo_size(m_fifo);
    return silence(missing, [this, output](AVFrame* frame) {
        return av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(frame->extended_data), frame->nb_samples)
            >= frame->nb_samples
            && encodeAudio(output, nullptr, false);
    });
}

bool OutputTrack::drainPictures(AVFormatContext* output)
{
    FramePtr filtered(av_frame_alloc());
    int result = 0;
    // pull yields filtered pictures until it returns EAGAIN (it needs input) or EOF (it is
    // closed).
    while ((result = m_pictures->pull(filtered.get())) >= 0) {
        // Some encoders read whole blocks past the last row: the picture goes
        // into a frame padded as libavcodec allocates its own.
        FramePtr frame(av_frame_alloc());
        frame->format = filtered->format;
        frame->width = filtered->width;
        frame->height = filtered->height;
        if (av_frame_get_buffer(frame.get(), 0) < 0 || av_frame_copy(frame.get(), filtered.get()) < 0)
            return false;
        // Converts microseconds to encoder ticks. A missing pts, or one not after the last,
        // becomes last + 1 so that pts strictly increase. Example at 25 fps: 80000 µs gives 2.
        const int64_t pts = filtered->pts == AV_NOPTS_VALUE
            ? m_lastPts + 1
            : av_rescale_q(filtered->pts, AV_TIME_BASE_Q, encoder->time_base);
        frame->pts = std::max(pts, m_lastPts + 1);
        // Encoders with a fixed quantiser read it from each picture.
        if (encoder->flags & AV_CODEC_FLAG_QSCALE)
            frame->quality = encoder->global_quality;
        m_lastPts = frame->pts;
        av_frame_unref(filtered.get());
        if (!encode(output, frame.get()))
            return false;
    }
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

bool OutputTrack::drainSound()
{
    FramePtr frame(av_frame_alloc());
    int result = 0;
    while ((result = m_sounds->pull(frame.get())) >= 0) {
        // Past the limit (the end of a merged input's slot) the sound is dropped.
        const int64_t room = m_soundLimit - nextPts - av_audio_fifo_size(m_fifo);
        const int samples = static_cast<int>(std::clamp<int64_t>(room, 0, frame->nb_samples));
        const bool written = samples == 0
            || av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(frame->extended_data), samples) >= samples;
        av_frame_unref(frame.get());
        if (!written)
            return false;
    }
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

bool OutputTrack::finish(AVFormatContext* output)
{
    // Pictures: close the filter, drain it, then flush the encoder. Sound: drain the resampler and
    // the filter, encode the fifo including a short last frame, then flush the encoder.
    if (m_pictures)
        return m_pictures->close() && drainPictures(output) && encode(output, nullptr);
    return (!m_resampler || resample(nullptr, 0)) && m_sounds->push(nullptr) && drainSound()
        && encodeAudio(output, nullptr, true) && encode(output, nullptr);
}

// Converts samples (null data drains the resampler) into the fifo.
bool OutputTrack::resample(const uint8_t* const* data, int samples)
{
    // An upper bound on the output for this input; with null data it covers the resampler's
    // buffered delay.
    const int room = swr_get_out_samples(m_resampler, samples);
    if (room <= 0)
        return room == 0;
    FramePtr converted(av_frame_alloc());
    converted->format = encoder->sample_fmt;
    converted->nb_samples = room;
    av_channel_layout_copy(&converted->ch_layout, &encoder->ch_layout);
    if (av_frame_get_buffer(converted.get(), 0) < 0)
        return false;
    // got may be below the room allowed, so the frame is shortened to got before it is pushed.
    const int got = swr_convert(m_resampler, converted->data, room, const_cast<const uint8_t**>(data), samples);
    if (got <= 0)
        return got == 0;
    converted->nb_samples = got;
    converted->sample_rate = encoder->sample_rate;
    return m_sounds->push(converted.get()) && drainSound();
}

bool OutputTrack::encodeAudio(AVFormatContext* output, const AVFrame* decoded, bool flush)
{
    // A stream may change its layout or rate part-way (an MP3 going from stereo to mono).
    if (decoded
        && (decoded->format != m_sourceFormat || decoded->sample_rate != m_sourceRate
            || av_channel_layout_compare(&decoded->ch_layout, &m_sourceLayout) != 0)
        && !resampleFrom(decoded->format, decoded->sample_rate, decoded->ch_layout))
        return false;
    if (decoded && !resample(decoded->extended_data, decoded->nb_samples))
        return false;
    // Encoders that report no frame size get frames of 1024 samples.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    // Without flush, a partial frame waits in the fifo for more samples; with flush, the short
    // remainder is sent as the last frame.
    while (av_audio_fifo_size(m_fifo) >= frameSize || (flush && av_audio_fifo_size(m_fifo) > 0)) {
        FramePtr frame(av_frame_alloc());
        frame->format = encoder->sample_fmt;
        frame->nb_samples = std::min(frameSize, av_audio_fifo_size(m_fifo));
        frame->sample_rate = encoder->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0
            || av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(frame->data), frame->nb_samples) < 0)
            return false;
        // Counts samples from 0 for this track, in the encoder's time base.
        frame->pts = nextPts;
        nextPts += frame->nb_samples;
        if (!encode(output, frame.get()))
            return false;
    }
    return true;
}

} // namespace ravel
