/*
 * Generates synthetic audio and video and encodes them into container files with FFmpeg's
 * libavcodec and libavformat. Both public methods drive a StreamWriter in one fixed order: open
 * the output context, addStream, set codec fields, avcodec_open2, start to write the header,
 * encode each frame, then finish to flush and write the trailer. The writer owns every FFmpeg
 * object, so an early return at any step still frees them. Audio samples come from voiceSample, a
 * pure function of the sample index. Video pixels come from the caller's paint callback and are
 * converted from BGRA to YUV 4:2:0 by libswscale.
 */
#include "DemoMediaEncoder.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Video time base is 1/25 s, so a frame's pts equals its index, and gop_size below forces one key
// frame per second.
constexpr int kFrameRate = 25;
// Audio time base is 1/48000 s, so a sample's pts is its index and 48000 is one second.
constexpr int kSampleRate = 48000;

// One encoder writing one stream of a new container file; the FFmpeg objects are freed
// by the destructor whatever happened.
class StreamWriter
{
public:
    // Works in any state: each free call is given a possibly null pointer, and the file is closed
    // only when the container opened one, so a writer that failed partway through setup is still
    // torn down.
    ~StreamWriter()
    {
        avcodec_free_context(&codec);
        if (format && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
        avformat_free_context(format);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // Only creates the muxer for the named container; the file itself is opened later in start,
    // once the codec parameters are known.
    bool open(const QString& path, const char* container)
    {
        const QByteArray file = path.toUtf8();
        return avformat_alloc_output_context2(&format, nullptr, container, file.constData()) >= 0 && format;
    }

    // Must run before avcodec_open2, because the global-header flag has to be on the codec before
    // it opens so that the encoder puts its headers in extradata.
    bool addStream(const AVCodec* encoder)
    {
        stream = avformat_new_stream(format, nullptr);
        codec = avcodec_alloc_context3(encoder);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return stream && codec && frame && packet;
    }

    // Must run after avcodec_open2, which fills in values such as frame size and extradata that
    // are copied into the stream here. avformat_write_header may replace stream->time_base, which
    // is why encode rescales packet timestamps.
    bool start(const QString& path)
    {
        stream->time_base = codec->time_base;
        if (avcodec_parameters_from_context(stream->codecpar, codec) < 0)
            return false;
        const QByteArray file = path.toUtf8();
        if (!(format->oformat->flags & AVFMT_NOFILE) && avio_open(&format->pb, file.constData(), AVIO_FLAG_WRITE) < 0)
            return false;
        return avformat_write_header(format, nullptr) >= 0;
    }

    // Sends a frame (null: the end) and writes every packet the encoder has ready.
    bool encode(AVFrame* input)
    {
        if (avcodec_send_frame(codec, input) < 0)
            return false;
        // Drains in a loop because one frame can yield zero or several packets. EAGAIN means the
        // encoder wants more input and EOF means a null frame has flushed it; both count as
        // success.
        for (;;) {
            const int result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
                return false;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }

    // The null frame flushes packets the encoder still holds; without it they would be lost before
    // the trailer.
    bool finish() { return encode(nullptr) && av_write_trailer(format) >= 0; }

    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
};

// A vowel-like sound: a pitch with a few harmonics, in syllables with pauses between words.
float voiceSample(int n)
{
    const double t = double(n) / kSampleRate;
    // Pitch wobbles between 125 and 175 Hz at 0.7 Hz.
    const double pitch = 150.0 + 25.0 * std::sin(2.0 * M_PI * 0.7 * t);
    double tone = 0;
    // Four harmonics at 1/h amplitude sum to at most about 2.08, so the result stays within ±0.52
    // and the ×32767 conversion to 16-bit cannot overflow.
    for (int harmonic = 1; harmonic <= 4; ++harmonic)
        tone += std::sin(2.0 * M_PI * pitch * harmonic * t) / harmonic;
    // A half-wave rectified 3.1 Hz envelope gives about three syllables a second, silent for half
    // of each cycle.
    const double syllable = std::max(0.0, std::sin(2.0 * M_PI * 3.1 * t));
    // Words last 1.5 s, followed by 0.4 s of silence: at sample 72000, t is 1.5 and the gate stays
    // closed until t reaches 1.9.
    const double word = std::fmod(t, 1.9) < 1.5 ? 1.0 : 0.0;
    return float(0.25 * tone * syllable * word);
}

} // namespace

bool DemoMediaEncoder::writeVoiceNote(const QString& path, double seconds)
{
    const bool aac = path.endsWith(QLatin1String(".m4a"));
    const AVCodec* encoder = avcodec_find_encoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_OPUS);
    StreamWriter writer;
    if (!encoder || !writer.open(path, aac ? "ipod" : "ogg") || !writer.addStream(encoder))
        return false;
    AVCodecContext* codec = writer.codec;
    codec->sample_rate = kSampleRate;
    // With one channel, both planar float and 16-bit keep every sample in data[0], which the fill
    // loop relies on.
    codec->sample_fmt = aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    codec->bit_rate = aac ? 48000 : 24000;
    codec->time_base = AVRational{1, kSampleRate};
    av_channel_layout_default(&codec->ch_layout, 1);
    if (avcodec_open2(codec, encoder, nullptr) < 0 || !writer.start(path))
        return false;

    AVFrame* frame = writer.frame;
    frame->format = codec->sample_fmt;
    // Uses the encoder's fixed frame size, or 960 samples (20 ms) when it reports none.
    frame->nb_samples = codec->frame_size > 0 ? codec->frame_size : 960;
    frame->sample_rate = kSampleRate;
    if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
        return false;
    // The last frame is always full, so the output can run slightly past seconds: 2.0 s is 96000
    // samples, and 1024-sample frames end at 96256.
    const int total = int(seconds * kSampleRate);
    for (int done = 0; done < total; done += frame->nb_samples) {
        if (av_frame_make_writable(frame) < 0)
            return false;
        for (int i = 0; i < frame->nb_samples; ++i) {
            const float sample = voiceSample(done + i);
            if (aac)
                reinterpret_cast<float*>(frame->data[0])[i] = sample;
            else
                reinterpret_cast<int16_t*>(frame->data[0])[i] = int16_t(32767.0f * sample);
        }
        frame->pts = done;
        if (!writer.encode(frame))
            return false;
    }
    return writer.finish();
}

bool DemoMediaEncoder::writeVideo(const QString& path, int width, int height, double seconds,
                                  const std::function<void(QImage&, int)>& paint)
{
    // MPEG-4 Part 2 is used only when no H.264 encoder is available.
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!encoder)
        encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    StreamWriter writer;
    if (!encoder || !writer.open(path, "mp4") || !writer.addStream(encoder))
        return false;
    AVCodecContext* codec = writer.codec;
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, kFrameRate};
    codec->framerate = AVRational{kFrameRate, 1};
    codec->gop_size = kFrameRate;
    codec->bit_rate = 600000;
    // The preset is a private option and its result is ignored, so encoders without it still open.
    if (codec->priv_data)
        av_opt_set(codec->priv_data, "preset", "veryfast", 0);
    if (avcodec_open2(codec, encoder, nullptr) < 0 || !writer.start(path))
        return false;

    AVFrame* frame = writer.frame;
    frame->format = codec->pix_fmt;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0)
        return false;
    // Only converts colour layout, at the same size. QImage ARGB32 pixels are 0xAARRGGBB words,
    // which lie in memory as B, G, R, A on little-endian machines.
    SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        return false;
    // One image is reused for every frame, so paint must overwrite all of it.
    QImage image(width, height, QImage::Format_ARGB32);
    bool ok = true;
    // A fractional frame is dropped: 2.5 s gives 62 frames.
    const int frames = int(seconds * kFrameRate);
    for (int n = 0; n < frames && ok; ++n) {
        paint(image, n);
        const uint8_t* source[1] = {image.constBits()};
        const int stride[1] = {int(image.bytesPerLine())};
        // make_writable copies the buffer if the encoder still holds a reference to the previous
        // frame.
        ok = av_frame_make_writable(frame) >= 0
            && sws_scale(scaler, source, stride, 0, height, frame->data, frame->linesize) == height;
        frame->pts = n;
        ok = ok && writer.encode(frame);
    }
    sws_freeContext(scaler);
    return ok && writer.finish();
}
