/*
 * Converts the best video and audio streams of a ReadStream into an output file on a worker
 * thread, with optional trimming and a reverse-video mode. open builds a Plan: it opens the input
 * and the output muxer, picks the streams, and gives each either a plain stream copy or a decoder
 * and encoder with a scaler or a resampler plus sample FIFO. start fixes the trim window, writes
 * the header and launches work. work reads packets, copies or decodes them, passes frames through
 * writeVideo, writeAudio and write, then flushes and writes the trailer. Pause, stop and progress
 * travel through member flags and counters that the worker polls.
 */
#include "Converter.h"

#include "CodecTables.h"
#include "StreamIo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <set>
#include <vector>

namespace ravel {

namespace {

// A codec_ids entry equal to this value switches that track off in open.
constexpr unsigned kNoCodec = 0xFFFFFFFFu;
// This is in bits per second, while settings hold kbit/s. It is therefore divided by 1000 to serve
// as the setting's fallback and multiplied back afterwards.
constexpr int64_t kDefaultAudioBitrate = 128000;
// Selects reverse mode. openOutput never passes this name to the muxer.
const char* const kReverseFormat = "framedump";

struct FrameFree
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

struct PacketFree
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

struct CodecFree
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;

// Returns the index-th integer of a setting list, or fallback when the name is absent or the list
// is too short. For example, video_size [1280,720] with index 1 gives 720, and with index 2 gives
// the fallback.
int64_t setting(const OutputParam::Scope& scope, const char* name, size_t index, int64_t fallback)
{
    const auto found = scope.integers.find(name);
    return found != scope.integers.end() && found->second.size() > index ? found->second[index] : fallback;
}

std::string text(const OutputParam::Scope& scope, const char* name)
{
    const auto found = scope.texts.find(name);
    return found == scope.texts.end() ? std::string() : found->second;
}

// Formats in this set get no video track even when the input has one.
bool isAudioOnlyFormat(const std::string& format)
{
    static const std::set<std::string> audioOnly = {"mp3", "ipod", "m4a", "wav", "adts", "flac", "ogg"};
    return audioOnly.count(format) > 0;
}

// Apart from the named case, H.264 prefers libx264 when it is available, then the library's
// default encoder for the id. An id that maps to AV_CODEC_ID_NONE gives null, so the add functions
// fail.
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

// Uses library-default decoder settings. pkt_timebase is set so that best_effort_timestamp can
// later be rescaled from stream time in writeVideo and drain.
CodecPtr openDecoder(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0
        || avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    context->pkt_timebase = stream->time_base;
    return context;
}

} // namespace

namespace {
// A process-wide encoder thread count; 0 leaves the choice to libavcodec.
std::atomic<int> g_threadLimit{0};
} // namespace

void setThreadLimit(int limit)
{
    // Negative limits are stored as 0.
    g_threadLimit = limit < 0 ? 0 : limit;
}

int threadLimit()
{
    return g_threadLimit;
}

struct Converter::Plan
{
    // Per-stream state. An input of -1 means the track is unused. A null decoder means packets are
    // copied without re-encoding. nextPts counts frames in reverse video and samples in audio.
    // lastPts holds the last video pts sent, so pts stays strictly increasing.
    struct Track
    {
        int input = -1;
        AVStream* output = nullptr;
        CodecPtr decoder;
        CodecPtr encoder;
        SwsContext* scaler = nullptr;
        SwrContext* resampler = nullptr;
        AVAudioFifo* fifo = nullptr;
        int64_t nextPts = 0;
        int64_t lastPts = -1;

        ~Track()
        {
            sws_freeContext(scaler);
            swr_free(&resampler);
            if (fifo)
                av_audio_fifo_free(fifo);
        }
    };

    // The file is closed only when the format writes to one and it was opened; the context and its
    // streams are then freed.
    ~Plan()
    {
        if (output) {
            if (output->pb && !(output->oformat->flags & AVFMT_NOFILE))
                avio_closep(&output->pb);
            avformat_free_context(output);
        }
    }

    bool openOutput(const std::string& path, const std::string& format);
    bool addCopy(int index);
    bool addVideoEncoder(int index, const OutputParam::Scope& settings);
    bool addAudioEncoder(int index, const OutputParam::Scope& settings);
    bool write(Track& track, AVFrame* frame);
    bool writeVideo(Track& track, AVFrame* decoded);
    bool writeAudio(Track& track, AVFrame* decoded, bool flush);

    std::unique_ptr<FormatInput> input;
    AVFormatContext* output = nullptr;
    bool reverse = false;
    Track video;
    Track audio;
    // Both trim bounds are in AV_TIME_BASE units. start sets them, and INT64_MAX means there is no
    // end bound.
    int64_t trimStart = 0;
    int64_t trimEnd = INT64_MAX;
};

// In reverse mode the format argument is ignored and the muxer is guessed from the path. When the
// path gives no known format, mp4 is forced.
bool Converter::Plan::openOutput(const std::string& path, const std::string& format)
{
    const char* name = reverse || format.empty() ? nullptr : format.c_str();
    if (reverse && !av_guess_format(nullptr, path.c_str(), nullptr))
        name = "mp4";
    return avformat_alloc_output_context2(&output, nullptr, name, path.c_str()) >= 0 && output;
}

bool Converter::Plan::addCopy(int index)
{
    const AVStream* source = input->context()->streams[index];
    // Only a result of 1 counts as supported; both 0 and an unknown negative result refuse the
    // copy.
    if (avformat_query_codec(output->oformat, source->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1)
        return false;
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0)
        return false;
    // The input container's codec tag may not be valid in the output container, so the muxer
    // chooses its own.
    stream->codecpar->codec_tag = 0;
    stream->time_base = source->time_base;
    Track& track = source->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? video : audio;
    track.input = index;
    track.output = stream;
    return true;
}

bool Converter::Plan::addVideoEncoder(int index, const OutputParam::Scope& settings)
{
    AVStream* source = input->context()->streams[index];
    // The codec id is codec_ids[0], with a fixed default when the setting is absent.
    const unsigned id = static_cast<unsigned>(setting(settings, "codec_ids", 0, 28));
    const AVCodec* codec = encoderFor(id, std::string());
    CodecPtr decoder = openDecoder(source);
    if (!codec || !decoder)
        return false;
    CodecPtr encoder(avcodec_alloc_context3(codec));
    encoder->width = static_cast<int>(setting(settings, "video_size", 0, decoder->width));
    encoder->height = static_cast<int>(setting(settings, "video_size", 1, decoder->height));
    // A missing or invalid frame rate falls back to 25/1. frame_rate can then override the
    // numerator and denominator separately. The time base is the inverse, one tick per frame, so
    // 30/1 gives 1/30.
    AVRational rate = av_guess_frame_rate(input->context(), source, nullptr);
    if (rate.num <= 0 || rate.den <= 0)
        rate = {25, 1};
    rate.num = static_cast<int>(setting(settings, "frame_rate", 0, rate.num));
    rate.den = static_cast<int>(setting(settings, "frame_rate", 1, rate.den));
    encoder->time_base = av_inv_q(rate);
    encoder->framerate = rate;
    // Takes the first pixel format the encoder lists, or yuv420p when it lists none.
    encoder->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    // The setting is in kbit/s; an absent setting gives 0, which leaves the rate to the encoder.
    encoder->bit_rate = setting(settings, "video_bitrate", 0, 0) * 1000;
    encoder->thread_count = threadLimit();
    // The preset is a private option of the H.264 encoder, so it is set only for that codec.
    if (codec->id == AV_CODEC_ID_H264)
        av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0)
        return false;
    // The scaler maps the decoder's size and pixel format to the encoder's. It is built once, from
    // the decoder parameters as opened.
    video.scaler = sws_getContext(decoder->width, decoder->height, decoder->pix_fmt, encoder->width,
                                  encoder->height, encoder->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!video.scaler || !stream || avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0)
        return false;
    stream->time_base = encoder->time_base;
    video.input = index;
    video.output = stream;
    video.decoder = std::move(decoder);
    video.encoder = std::move(encoder);
    return true;
}

bool Converter::Plan::addAudioEncoder(int index, const OutputParam::Scope& settings)
{
    // The audio id is codec_ids[1]. An audio_encoder text can select a specific encoder, as long
    // as its id matches.
    const unsigned id = static_cast<unsigned>(setting(settings, "codec_ids", 1, 86018));
    const AVCodec* codec = encoderFor(id, text(settings, "audio_encoder"));
    CodecPtr decoder = openDecoder(input->context()->streams[index]);
    if (!codec || !decoder)
        return false;
    CodecPtr encoder(avcodec_alloc_context3(codec));
    // Sample rate and channel count come from the settings, falling back to the decoder's. The
    // layout is the default one for that channel count.
    encoder->sample_rate = static_cast<int>(setting(settings, "sample_rate", 0, decoder->sample_rate));
    av_channel_layout_default(&encoder->ch_layout,
                              static_cast<int>(setting(settings, "channels", 0, decoder->ch_layout.nb_channels)));
    encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    encoder->bit_rate = setting(settings, "audio_bitrate", 0, kDefaultAudioBitrate / 1000) * 1000;
    // One tick per sample, so the running sample count in writeAudio can be used directly as pts.
    encoder->time_base = {1, encoder->sample_rate};
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0)
        return false;
    // The resampler converts the decoder's layout, format and rate to the encoder's.
    if (swr_alloc_set_opts2(&audio.resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                            &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0
        || swr_init(audio.resampler) < 0)
        return false;
    // The FIFO regroups resampled samples into frames of the encoder's size. 4096 is only the
    // starting capacity, since writes grow it.
    audio.fifo = av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 4096);
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!audio.fifo || !stream || avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0)
        return false;
    stream->time_base = encoder->time_base;
    audio.input = index;
    audio.output = stream;
    audio.decoder = std::move(decoder);
    audio.encoder = std::move(encoder);
    return true;
}

// Encodes frame (null flushes) and writes what the encoder gives.
bool Converter::Plan::write(Track& track, AVFrame* frame)
{
    // Each call sends one frame, or null to flush, then pulls every packet ready. EAGAIN and EOF
    // end the loop normally; any other error, or a failed write, returns false.
    if (avcodec_send_frame(track.encoder.get(), frame) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    int result = 0;
    while ((result = avcodec_receive_packet(track.encoder.get(), packet.get())) >= 0) {
        // Packets are rescaled from the encoder's time base to the stream's, which the muxer may
        // have changed while writing the header.
        av_packet_rescale_ts(packet.get(), track.encoder->time_base, track.output->time_base);
        packet->stream_index = track.output->index;
        if (av_interleaved_write_frame(output, packet.get()) < 0)
            return false;
    }
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

bool Converter::Plan::writeVideo(Track& track, AVFrame* decoded)
{
    FramePtr frame(av_frame_alloc());
    frame->format = track.encoder->pix_fmt;
    frame->width = track.encoder->width;
    frame->height = track.encoder->height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    sws_scale(track.scaler, decoded->data, decoded->linesize, 0, decoded->height, frame->data, frame->linesize);
    // Reverse frames arrive with source times running backwards, so they are numbered sequentially
    // instead. Otherwise the source time minus trimStart is converted to encoder ticks. For
    // example, a frame at 12.5 s with trimStart 10 s and time base 1/25 gets pts 62.
    if (reverse) {
        frame->pts = track.nextPts++;
    } else {
        const int64_t time = decoded->best_effort_timestamp == AV_NOPTS_VALUE
            ? 0
            : av_rescale_q(decoded->best_effort_timestamp, track.decoder->pkt_timebase, AV_TIME_BASE_Q);
        frame->pts = av_rescale_q(time - trimStart, AV_TIME_BASE_Q, track.encoder->time_base);
    }
    // Keeps pts strictly increasing; two frames that both round to 62 become 62 and 63.
    frame->pts = std::max(frame->pts, track.lastPts + 1);
    track.lastPts = frame->pts;
    return write(track, frame.get());
}

bool Converter::Plan::writeAudio(Track& track, AVFrame* decoded, bool flush)
{
    // A null frame skips conversion and only drains the FIFO, which is how the final flush works.
    if (decoded) {
        // room is the resampler's upper bound for output samples, including any it still buffers.
        const int room = swr_get_out_samples(track.resampler, decoded->nb_samples);
        FramePtr converted(av_frame_alloc());
        converted->format = track.encoder->sample_fmt;
        converted->nb_samples = room;
        av_channel_layout_copy(&converted->ch_layout, &track.encoder->ch_layout);
        if (av_frame_get_buffer(converted.get(), 0) < 0)
            return false;
        const int got = swr_convert(track.resampler, converted->data, room,
                                    const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
        if (got < 0 || av_audio_fifo_write(track.fifo, reinterpret_cast<void**>(converted->data), got) < got)
            return false;
    }
    // Encoders that take any frame size report 0 and are fed 1024-sample frames.
    const int frameSize = track.encoder->frame_size > 0 ? track.encoder->frame_size : 1024;
    // Only whole frames leave the FIFO, except on flush, when the remainder is sent as a short
    // frame. For example, 2500 samples with frame size 1024 give two frames and leave 452, which a
    // flush sends.
    while (av_audio_fifo_size(track.fifo) >= frameSize || (flush && av_audio_fifo_size(track.fifo) > 0)) {
        FramePtr frame(av_frame_alloc());
        frame->format = track.encoder->sample_fmt;
        frame->nb_samples = std::min(frameSize, av_audio_fifo_size(track.fifo));
        frame->sample_rate = track.encoder->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &track.encoder->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0
            || av_audio_fifo_read(track.fifo, reinterpret_cast<void**>(frame->data), frame->nb_samples) < 0)
            return false;
        // Audio pts is the running sample count from 0, not the source time.
        frame->pts = track.nextPts;
        track.nextPts += frame->nb_samples;
        if (!write(track, frame.get()))
            return false;
    }
    return true;
}

// lossless makes open copy streams instead of re-encoding, except in reverse mode.
Converter::Converter(bool lossless) : m_lossless(lossless) {}

Converter::~Converter()
{
    // close joins the worker before the plan it uses is freed.
    close();
}

bool Converter::open(ReadStream* input, const std::string& outputPath, const std::string& format,
                     const OutputParam* param)
{
    // Any earlier conversion is closed first, so a failed open leaves nothing open.
    close();
    if (!input)
        return false;
    auto plan = std::make_unique<Plan>();
    // Set before openOutput, since reverse changes how the format is chosen.
    plan->reverse = format == kReverseFormat;
    plan->input = std::make_unique<FormatInput>(input);
    if (!plan->input->open() || !plan->openOutput(outputPath, format))
        return false;
    static const OutputParam::Scope noSettings;
    // A null param gives an empty scope, so every setting takes its default.
    const OutputParam::Scope& settings = param ? *const_cast<OutputParam*>(param)->currentOrNull() : noSettings;
    AVFormatContext* context = plan->input->context();
    const int videoIndex = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Reverse mode never includes audio.
    const int audioIndex = plan->reverse ? -1 : av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A video stream that is only an attached picture, such as cover art, is not converted.
    const bool coverOnly = videoIndex >= 0 && (context->streams[videoIndex]->disposition & AV_DISPOSITION_ATTACHED_PIC);
    const bool wantVideo = videoIndex >= 0 && !coverOnly && !isAudioOnlyFormat(format)
        && static_cast<unsigned>(setting(settings, "codec_ids", 0, 0)) != kNoCodec;
    const bool wantAudio = audioIndex >= 0 && static_cast<unsigned>(setting(settings, "codec_ids", 1, 0)) != kNoCodec;
    if (!wantVideo && !wantAudio)
        return false;
    // In copy mode, a codec the muxer refuses fails the whole open rather than dropping that
    // track.
    if (m_lossless && !plan->reverse) {
        if ((wantVideo && !plan->addCopy(videoIndex)) || (wantAudio && !plan->addCopy(audioIndex)))
            return false;
    } else if ((wantVideo && !plan->addVideoEncoder(videoIndex, settings))
               || (wantAudio && !plan->addAudioEncoder(audioIndex, settings))) {
        return false;
    }
    // Reverse mode needs an encoded video track; an input without usable video fails here.
    if (plan->reverse && !plan->video.encoder)
        return false;
    const std::string title = text(settings, "title");
    if (!title.empty())
        av_dict_set(&plan->output->metadata, "title", title.c_str(), 0);
    // Formats flagged AVFMT_NOFILE do their own I/O, so no file is opened for them.
    if (!(plan->output->oformat->flags & AVFMT_NOFILE)
        && avio_open(&plan->output->pb, outputPath.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    // The plan is built without the lock and published under it, together with the reset state.
    std::lock_guard<std::mutex> lock(m_control);
    m_input = holdStream(input);
    m_plan = std::move(plan);
    m_finished = m_stopped = m_paused = m_failed = false;
    m_done = 0;
    // An unknown duration is negative and becomes 0. m_total is kept at least 1.
    const int64_t duration = std::max<int64_t>(0, context->duration);
    m_total = std::max<int64_t>(1, duration);
    return true;
}

// The values are only stored; start applies them, so they must be set before start. Negatives
// become 0, and a length of 0 means to the end.
void Converter::setTrim(int64_t start, int64_t length)
{
    m_trimStart = std::max<int64_t>(0, start);
    m_trimLength = std::max<int64_t>(0, length);
}

bool Converter::start()
{
    std::lock_guard<std::mutex> lock(m_control);
    // A worker that has finished but not been joined also blocks start until stop or close joins
    // it.
    if (!m_plan || m_running || m_worker.joinable())
        return false;
    m_plan->trimStart = m_trimStart;
    m_plan->trimEnd = m_trimLength > 0 ? m_trimStart + m_trimLength : INT64_MAX;
    const int64_t duration = m_total;
    // Narrows total to the trim window. For example, a 60 s duration with start 10 s and length 20
    // s gives trimEnd 30 s and total 20 s; length 0 gives 50 s.
    m_total = std::max<int64_t>(1, std::min(duration, m_plan->trimEnd) - m_trimStart);
    m_stopRequested = false;
    if (avformat_write_header(m_plan->output, nullptr) < 0)
        return false;
    m_running = true;
    m_worker = std::thread(&Converter::work, this);
    return true;
}

void Converter::joinWorker()
{
    // The worker checks this flag between packets and frames, so join waits at most for the step
    // in progress.
    m_stopRequested = true;
    if (m_worker.joinable())
        m_worker.join();
}

void Converter::stop()
{
    std::lock_guard<std::mutex> lock(m_control);
    joinWorker();
}

void Converter::close()
{
    std::lock_guard<std::mutex> lock(m_control);
    joinWorker();
    m_plan.reset();
    m_input.reset();
}

// The worker polls m_paused every 20 ms.
bool Converter::pause()
{
    if (!m_running || m_paused)
        return false;
    m_paused = true;
    return true;
}

bool Converter::resume()
{
    if (!m_paused)
        return false;
    m_paused = false;
    return true;
}

// Both values are in AV_TIME_BASE units of the trimmed source. A null output pointer is skipped.
void Converter::progress(int64_t* done, int64_t* total) const
{
    if (done)
        *done = m_done;
    if (total)
        *total = m_total;
}

void Converter::work()
{
    Plan& plan = *m_plan;
    AVFormatContext* context = plan.input->context();
    // Seeks to a keyframe at or before trimStart. drain then drops decoded frames that come before
    // trimStart.
    if (plan.trimStart > 0)
        av_seek_frame(context, -1, plan.trimStart, AVSEEK_FLAG_BACKWARD);
    PacketPtr packet(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    std::vector<FramePtr> reversed;
    bool ok = true;
    // span is captured once, after start has narrowed m_total to the trim window.
    const int64_t span = m_total;

    auto streamTime = [&](const AVStream* stream, int64_t pts) {
        return pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, stream->time_base, AV_TIME_BASE_Q);
    };
    auto noteDone = [&](int64_t time) {
        // In reverse mode, decoding fills the first half of progress and the backwards write fills
        // the second. For example, with span 20 s, a frame 16 s past trimStart reports 8 s.
        const int64_t done = plan.reverse ? (time - plan.trimStart) / 2 : time - plan.trimStart;
        // m_done only grows and never exceeds span.
        m_done = std::max<int64_t>(m_done, std::min(done, span));
    };
    // Hands every frame the decoder has to the encoder; false past the trim end.
    auto drain = [&](Plan::Track& track) {
        while (avcodec_receive_frame(track.decoder.get(), decoded.get()) >= 0) {
            const int64_t time = decoded->best_effort_timestamp == AV_NOPTS_VALUE
                ? 0
                : av_rescale_q(decoded->best_effort_timestamp, track.decoder->pkt_timebase, AV_TIME_BASE_Q);
            // Returning false closes the track, so its later packets are ignored.
            if (time >= plan.trimEnd) {
                av_frame_unref(decoded.get());
                return false;
            }
            if (time >= plan.trimStart) {
                noteDone(time);
                // Every clip frame stays referenced in memory until the backwards write.
                if (plan.reverse)
                    reversed.emplace_back(av_frame_clone(decoded.get()));
                else if (!(&track == &plan.video ? plan.writeVideo(track, decoded.get())
                                                 : plan.writeAudio(track, decoded.get(), false)))
                    ok = false;
            }
            av_frame_unref(decoded.get());
        }
        return true;
    };

    bool videoOpen = plan.video.output != nullptr;
    bool audioOpen = plan.audio.output != nullptr;
    // The loop ends on an error, a stop, both tracks closing, or a failed read such as end of
    // input.
    while (ok && !m_stopRequested && (videoOpen || audioOpen)) {
        if (m_paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (av_read_frame(context, packet.get()) < 0)
            break;
        // Packets of other streams get no track and are just unreferenced.
        Plan::Track* track = packet->stream_index == plan.video.input ? &plan.video
            : packet->stream_index == plan.audio.input                ? &plan.audio
                                                                       : nullptr;
        bool& open = track == &plan.video ? videoOpen : audioOpen;
        if (track && open) {
            const AVStream* source = context->streams[packet->stream_index];
            // A copy track is shifted by trimStart so output starts near zero; pos is reset
            // because the input byte offset means nothing in the output.
            if (!track->decoder) {
                const int64_t time = streamTime(source, packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts);
                // A copy track closes at its first packet at or past trimEnd.
                if (time >= plan.trimEnd) {
                    open = false;
                } else {
                    noteDone(time);
                    const int64_t offset = av_rescale_q(plan.trimStart, AV_TIME_BASE_Q, source->time_base);
                    if (packet->pts != AV_NOPTS_VALUE)
                        packet->pts -= offset;
                    if (packet->dts != AV_NOPTS_VALUE)
                        packet->dts -= offset;
                    av_packet_rescale_ts(packet.get(), source->time_base, track->output->time_base);
                    packet->stream_index = track->output->index;
                    packet->pos = -1;
                    ok = av_interleaved_write_frame(plan.output, packet.get()) >= 0;
                }
            } else if (avcodec_send_packet(track->decoder.get(), packet.get()) >= 0) {
                open = drain(*track);
            }
        }
        av_packet_unref(packet.get());
    }
    // A null packet flushes each decoder, so frames it still buffers pass through drain. This is
    // skipped after a failure or a stop.
    for (Plan::Track* track : {&plan.video, &plan.audio}) {
        if (!ok || m_stopRequested || !track->decoder)
            continue;
        avcodec_send_packet(track->decoder.get(), nullptr);
        drain(*track);
    }
    // Frames are written last to first, and each one is released right after it is written. For
    // example, with span 20 s and 100 frames, after the 50th frame m_done is 10 + 50*10/100 = 15
    // s.
    if (plan.reverse) {
        const size_t count = reversed.size();
        for (size_t i = 0; ok && i < count && !m_stopRequested; ++i) {
            while (m_paused && !m_stopRequested)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ok = plan.writeVideo(plan.video, reversed[count - 1 - i].get());
            reversed[count - 1 - i].reset();
            m_done = std::max<int64_t>(m_done, span / 2 + static_cast<int64_t>((i + 1) * (span - span / 2) / count));
        }
    }
    // Audio is flushed first: the FIFO remainder, then the encoder. The video encoder is flushed
    // after.
    if (ok && !m_stopRequested) {
        if (plan.audio.encoder)
            ok = plan.writeAudio(plan.audio, nullptr, true) && plan.write(plan.audio, nullptr);
        if (ok && plan.video.encoder)
            ok = plan.write(plan.video, nullptr);
    }
    // The trailer is written even after a failure or a stop, closing out the file as far as it
    // got.
    if (av_write_trailer(plan.output) < 0)
        ok = false;
    m_failed = !ok;
    // A stop leaves m_done where it was. A normal end sets it to span and marks the conversion
    // finished. m_running is cleared last.
    if (m_stopRequested) {
        m_stopped = true;
    } else {
        m_done = span;
        m_finished = true;
    }
    m_running = false;
}

} // namespace ravel
