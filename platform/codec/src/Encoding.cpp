/*
 * Holds the settings helpers and the OutputTrack methods that open encoders from settings and feed
 * them into a muxer. A setting is read from a Scope by name and index, with a fallback when it is
 * absent. openCopy, openVideo or openAudio sets up one output stream. After that, encodeVideo
 * passes frames through a scaler, and encodeAudio passes them through a resampler and a fifo, into
 * encode, which writes every packet the encoder yields. The fifo means the audio encoder only gets
 * frames of its own frame size, except a shorter last one on flush.
 */
#include "Encoding.h"

#include "CodecTables.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <atomic>
#include <set>

namespace ravel {

namespace {

constexpr int64_t kDefaultAudioBitrate = 128000;
// Starting fifo capacity in samples; av_audio_fifo_write enlarges the fifo when more samples are
// written.
constexpr int kFifoSamples = 4096;
// Atomic so setThreadLimit and the opening of encoders may run on different threads.
std::atomic<int> g_threadLimit{0};

// Tries three things in order: the named encoder if it encodes the requested codec, then libx264
// for H.264 when it is built in, then FFmpeg's default encoder for the codec. An id that maps to
// AV_CODEC_ID_NONE gives null.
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

// Copies parameters from an already opened encoder, so it must follow avcodec_open2; with a global
// header, the extradata exists only after opening. The time base is a request the muxer may change
// when it writes the header, which is why encode rescales to stream->time_base.
AVStream* addStream(AVFormatContext* output, const AVCodecContext* encoder)
{
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        return nullptr;
    stream->time_base = encoder->time_base;
    return stream;
}

} // namespace

void setThreadLimit(int limit)
{
    // A negative limit becomes 0, so -3 lets FFmpeg choose.
    g_threadLimit = limit < 0 ? 0 : limit;
}

int threadLimit()
{
    return g_threadLimit;
}

// Each name holds a list of values. With video_size {1280, 720}, index 1 gives 720; with a single
// value {1280}, index 1 gives the fallback.
int64_t setting(const OutputParam::Scope& scope, const char* name, size_t index, int64_t fallback)
{
    const auto found = scope.integers.find(name);
    return found != scope.integers.end() && found->second.size() > index ? found->second[index] : fallback;
}

std::string text(const OutputParam::Scope& scope, const char* name)
{
    const auto found = scope.texts.find(name);
    // A missing text gives the empty string, which setTitle and encoderFor treat as unset.
    return found == scope.texts.end() ? std::string() : found->second;
}

bool isAudioOnlyFormat(const std::string& format)
{
    static const std::set<std::string> audioOnly = {"mp3", "ipod", "m4a", "wav", "adts", "flac", "ogg"};
    return audioOnly.count(format) > 0;
}

int64_t microseconds(int64_t time, AVRational base)
{
    // For example, 90000 in a 1/90000 base becomes 1000000.
    return time == AV_NOPTS_VALUE ? 0 : av_rescale_q(time, base, AV_TIME_BASE_Q);
}

int64_t frameTime(const AVFrame* frame, const AVCodecContext* decoder)
{
    return microseconds(frame->best_effort_timestamp, decoder->pkt_timebase);
}

void setTitle(AVFormatContext* output, const OutputParam::Scope& settings)
{
    const std::string title = text(settings, "title");
    if (!title.empty())
        av_dict_set(&output->metadata, "title", title.c_str(), 0);
}

OutputTrack::~OutputTrack()
{
    // sws_freeContext and swr_free accept null; the fifo is freed only when one was made.
    sws_freeContext(m_scaler);
    swr_free(&m_resampler);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
}

bool OutputTrack::openCopy(AVFormatContext* output, const AVStream* source)
{
    // avformat_query_codec returns 1 only when the format is known to take the codec, so both 0
    // and a negative "unknown" refuse the copy.
    if (avformat_query_codec(output->oformat, source->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1)
        return false;
    stream = avformat_new_stream(output, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0)
        return false;
    // Clears the source container's codec tag so the muxer picks one valid for its own format.
    stream->codecpar->codec_tag = 0;
    stream->time_base = source->time_base;
    return true;
}

bool OutputTrack::openVideo(AVFormatContext* output, const AVCodecContext* decoder, AVRational rate,
                            const OutputParam::Scope& settings)
{
    // The first codec_ids value picks the video codec, with a fixed default id. No encoder name is
    // passed, so the choice is libx264 or FFmpeg's default.
    const unsigned id = static_cast<unsigned>(setting(settings, "codec_ids", 0, 28));
    const AVCodec* codec = encoderFor(id, std::string());
    if (!codec)
        return false;
    encoder.reset(avcodec_alloc_context3(codec));
    encoder->width = static_cast<int>(setting(settings, "video_size", 0, decoder->width));
    encoder->height = static_cast<int>(setting(settings, "video_size", 1, decoder->height));
    // An unknown rate becomes 25/1 before the settings may override each half; frame_rate {30, 1}
    // gives 30/1.
    if (rate.num <= 0 || rate.den <= 0)
        rate = {25, 1};
    rate.num = static_cast<int>(setting(settings, "frame_rate", 0, rate.num));
    rate.den = static_cast<int>(setting(settings, "frame_rate", 1, rate.den));
    // The time base is 1/rate, so pts counts frames: at 25/1, pts 50 is 2 seconds.
    encoder->time_base = av_inv_q(rate);
    encoder->framerate = rate;
    encoder->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    // video_bitrate is in kbit/s; when unset, bit_rate stays 0.
    encoder->bit_rate = setting(settings, "video_bitrate", 0, 0) * 1000;
    encoder->thread_count = threadLimit();
    if (codec->id == AV_CODEC_ID_H264)
        av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
    // Must be set before avcodec_open2 so that the codec headers go into extradata for muxers that
    // want them there.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0)
        return false;
    stream = addStream(output, encoder.get());
    return stream != nullptr;
}

bool OutputTrack::openAudio(AVFormatContext* output, const AVCodecContext* decoder,
                            const OutputParam::Scope& settings)
{
    // The second codec_ids value picks the audio codec. audio_encoder counts only if it encodes
    // that same codec.
    const unsigned id = static_cast<unsigned>(setting(settings, "codec_ids", 1, 86018));
    const AVCodec* codec = encoderFor(id, text(settings, "audio_encoder"));
    if (!codec)
        return false;
    encoder.reset(avcodec_alloc_context3(codec));
    encoder->sample_rate = static_cast<int>(setting(settings, "sample_rate", 0, decoder->sample_rate));
    // The channel count from the settings, or the decoder's, gets FFmpeg's default layout for that
    // count.
    av_channel_layout_default(&encoder->ch_layout,
                              static_cast<int>(setting(settings, "channels", 0, decoder->ch_layout.nb_channels)));
    encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    // audio_bitrate is in kbit/s; the fallback 128 gives 128000 bit/s.
    encoder->bit_rate = setting(settings, "audio_bitrate", 0, kDefaultAudioBitrate / 1000) * 1000;
    // The time base is 1/sample_rate, so pts counts samples, matching nextPts += nb_samples in
    // encodeAudio.
    encoder->time_base = {1, encoder->sample_rate};
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0)
        return false;
    // The fifo uses the encoder's format and channel count, so converted samples go straight in.
    m_fifo = av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, kFifoSamples);
    stream = m_fifo ? addStream(output, encoder.get()) : nullptr;
    return stream && takeAudioFrom(decoder);
}

bool OutputTrack::takeAudioFrom(const AVCodecContext* decoder)
{
    // Before the old resampler is freed, it is drained into the fifo, so samples it still buffers
    // are not lost on a source switch.
    if (m_resampler && !resample(nullptr, 0))
        return false;
    swr_free(&m_resampler);
    // FFmpeg 5.1 takes the layouts as non-const pointers and only reads them.
    auto* sourceLayout = const_cast<AVChannelLayout*>(&decoder->ch_layout);
    return swr_alloc_set_opts2(&m_resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                               sourceLayout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr)
            >= 0
        && swr_init(m_resampler) >= 0;
}

bool OutputTrack::encode(AVFormatContext* output, AVFrame* frame)
{
    // A null frame puts the encoder into draining mode.
    if (avcodec_send_frame(encoder.get(), frame) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    int result = 0;
    // Reads until EAGAIN (more input needed) or EOF (fully drained), moving each packet from the
    // encoder's time base to the stream's.
    while ((result = avcodec_receive_packet(encoder.get(), packet.get())) >= 0) {
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(output, packet.get()) < 0)
            return false;
    }
    // Any other receive error counts as failure.
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

bool OutputTrack::encodeVideo(AVFormatContext* output, const AVFrame* decoded, int64_t pts)
{
    // The cached context is reused while sizes and formats stay the same, and rebuilt when the
    // decoded frame's change.
    m_scaler = sws_getCachedContext(m_scaler, decoded->width, decoded->height,
                                    static_cast<AVPixelFormat>(decoded->format), encoder->width, encoder->height,
                                    encoder->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    FramePtr frame(av_frame_alloc());
    frame->format = encoder->pix_fmt;
    frame->width = encoder->width;
    frame->height = encoder->height;
    if (!m_scaler || av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    sws_scale(m_scaler, decoded->data, decoded->linesize, 0, decoded->height, frame->data, frame->linesize);
    // Keeps pts rising: inputs 10, 10, 9 become 10, 11, 12. Because lastPts starts at -1, a first
    // pts of -5 becomes 0.
    frame->pts = std::max(pts, lastPts + 1);
    lastPts = frame->pts;
    return encode(output, frame.get());
}

// Converts samples (null data drains the resampler) into the fifo.
bool OutputTrack::resample(const uint8_t* const* data, int samples)
{
    // swr_get_out_samples gives an upper bound that includes buffered delay. A bound of 0 means
    // there is nothing to convert and counts as success; a negative bound is an error.
    const int room = swr_get_out_samples(m_resampler, samples);
    if (room <= 0)
        return room == 0;
    FramePtr converted(av_frame_alloc());
    converted->format = encoder->sample_fmt;
    converted->nb_samples = room;
    av_channel_layout_copy(&converted->ch_layout, &encoder->ch_layout);
    if (av_frame_get_buffer(converted.get(), 0) < 0)
        return false;
    // Null data with 0 samples makes swr_convert flush what it buffers.
    const int got = swr_convert(m_resampler, converted->data, room, const_cast<const uint8_t**>(data), samples);
    // Fails unless the fifo takes all got samples.
    return got >= 0 && av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(converted->data), got) >= got;
}

bool OutputTrack::encodeAudio(AVFormatContext* output, const AVFrame* decoded, bool flush)
{
    // With null decoded, nothing is resampled; only the fifo is emptied.
    if (decoded && !resample(decoded->extended_data, decoded->nb_samples))
        return false;
    // A frame_size of 0 means the encoder takes any size, so 1024 is used.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    // With frameSize 1024 and 2500 samples queued, two 1024-sample frames go out and 452 samples
    // wait; with flush, a final 452-sample frame follows.
    while (av_audio_fifo_size(m_fifo) >= frameSize || (flush && av_audio_fifo_size(m_fifo) > 0)) {
        FramePtr frame(av_frame_alloc());
        frame->format = encoder->sample_fmt;
        frame->nb_samples = std::min(frameSize, av_audio_fifo_size(m_fifo));
        frame->sample_rate = encoder->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0
            || av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(frame->data), frame->nb_samples) < 0)
            return false;
        frame->pts = nextPts;
        nextPts += frame->nb_samples;
        if (!encode(output, frame.get()))
            return false;
    }
    return true;
}

} // namespace ravel
