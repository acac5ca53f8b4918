/*
 * Decodes the chosen audio stream of a ReadStream into AudioFrame objects carrying start time,
 * duration and peak sample level. open picks the best audio stream, opens its decoder and caps the
 * packet bytes read in all. read alternates between taking a decoded frame and feeding the next
 * packet, and sends a null packet at the end of input to drain the decoder. convert turns each
 * frame into interleaved floats through the resampler. rewind seeks back to the start and clears
 * the drained state so read can run again.
 */
#include "AudioReader.h"

#include "CodecObjects.h"
#include "DurationBound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>

namespace ravel {

AudioReader::~AudioReader()
{
    // The FFmpeg free calls accept null pointers and reset them, so close may run after an earlier
    // close.
    close();
}

void AudioReader::close()
{
    avcodec_free_context(&m_decoder);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    m_input.reset();
}

bool AudioReader::open(ReadStream* stream)
{
    close();
    m_input = std::make_unique<FormatInput>(stream);
    // A null stream fails here with m_decoder still null, so isOpen is false and read returns
    // null.
    if (!stream || !m_input->open())
        return false;
    m_input->limitPackets(kPacketWalkBytes);
    AVFormatContext* context = m_input->context();
    m_stream = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_stream < 0)
        return false;
    CodecPtr decoder = openDecoder(context->streams[m_stream]);
    // A stream reporting no channels or no sample rate is refused rather than decoded.
    if (!decoder || decoder->ch_layout.nb_channels <= 0 || decoder->sample_rate <= 0)
        return false;
    // Ownership moves from CodecPtr to the raw member, which close frees.
    m_decoder = decoder.release();
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    // As the prober tells it: no longer than the file's bytes can hold.
    m_duration = context->duration > 0 ? durationTheBytesHold(context->duration, stream->size()) : 0;
    m_flushed = false;
    return true;
}

std::unique_ptr<AudioFrame> AudioReader::convert()
{
    auto frame = std::make_unique<AudioFrame>();
    const int64_t stamp = m_frame->best_effort_timestamp;
    // Stream-timebase stamps become microseconds; a frame without a stamp counts as time 0.
    frame->time = stamp == AV_NOPTS_VALUE ? 0 : av_rescale_q(stamp, m_decoder->pkt_timebase, AV_TIME_BASE_Q);
    // 1024 samples at 48000 Hz give 21333 microseconds; max(1) keeps a zero rate from dividing by
    // zero.
    frame->duration = av_rescale(m_frame->nb_samples, AV_TIME_BASE, std::max(1, m_frame->sample_rate));
    const auto channels = static_cast<size_t>(std::max(0, m_resampler.channelsOf(m_frame)));
    m_samples.resize(static_cast<size_t>(m_frame->nb_samples) * channels);
    // A negative result scans no samples, so the frame keeps its initial peak.
    const int got = m_resampler.convert(m_frame, m_samples.data(), m_frame->nb_samples);
    // A NaN sample reaches no threshold, so it never raises the peak.
    for (size_t i = 0; i < static_cast<size_t>(got > 0 ? got : 0) * channels; ++i) {
        if (std::fabs(m_samples[i]) > frame->peak)
            frame->peak = std::fabs(m_samples[i]);
    }
    // Unreferencing lets the next avcodec_receive_frame reuse m_frame.
    av_frame_unref(m_frame);
    return frame;
}

std::unique_ptr<AudioFrame> AudioReader::read()
{
    if (!m_decoder)
        return nullptr;
    for (;;) {
        // Frames already decoded are taken first, so a packet yielding several frames returns them
        // one per call.
        if (avcodec_receive_frame(m_decoder, m_frame) >= 0)
            return convert();
        if (m_flushed)
            return nullptr;
        const int result = m_input->readFrame(m_packet);
        if (result < 0) {
            // Any failed read, end of file or a FormatInput bound, sends the null packet that
            // makes the decoder release its buffered frames.
            avcodec_send_packet(m_decoder, nullptr);
            m_flushed = true;
            continue;
        }
        // Packets of other streams are dropped, and each packet is unreferenced so m_packet can be
        // reused.
        if (m_packet->stream_index == m_stream)
            avcodec_send_packet(m_decoder, m_packet);
        av_packet_unref(m_packet);
    }
}

bool AudioReader::rewind()
{
    if (!m_decoder || av_seek_frame(m_input->context(), m_stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Discards frames decoded before the seek; clearing m_flushed lets read send packets again.
    avcodec_flush_buffers(m_decoder);
    m_flushed = false;
    return true;
}

} // namespace ravel
