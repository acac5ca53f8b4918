/*
 * Converts decoded FFmpeg sound frames to one sample format, either mono or the frame's own
 * channels, at a fixed rate or the frame's own, through a libswresample context. The context is
 * built on the first frame and rebuilt whenever a frame's format, rate or layout differs from the
 * ones it was built for. convert writes into the caller's buffer, while append grows a vector and,
 * given a null frame, drains the samples still held.
 */
#include "SoundResampler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace ravel {

SoundResampler::SoundResampler(AVSampleFormat format, Channels channels, int outRate)
    : m_format(format)
    , m_channels(channels)
    , m_outRate(outRate)
{
}

SoundResampler::~SoundResampler()
{
    swr_free(&m_context);
    av_channel_layout_uninit(&m_inputLayout);
}

int SoundResampler::channelsOf(const AVFrame* frame) const
{
    return m_channels == Channels::Mono ? 1 : frame->ch_layout.nb_channels;
}

int SoundResampler::convert(const AVFrame* frame, void* out, int capacity)
{
    // A failed rebuild returns -1 without converting.
    if (!fits(frame) && !rebuild(frame))
        return -1;
    auto* target = static_cast<uint8_t*>(out);
    return swr_convert(m_context, &target, capacity, const_cast<const uint8_t**>(frame->extended_data),
                       frame->nb_samples);
}

bool SoundResampler::append(const AVFrame* frame, std::vector<int16_t>& out)
{
    if (frame && !fits(frame) && !rebuild(frame))
        return false;
    // A null frame with no context yet has nothing to drain, so it counts as success.
    if (!m_context)
        return true;
    // A null frame asks only for the buffered tail, so the estimate is for zero new samples.
    const int capacity = swr_get_out_samples(m_context, frame ? frame->nb_samples : 0);
    if (capacity <= 0)
        return capacity == 0;
    const size_t before = out.size();
    out.resize(before + static_cast<size_t>(capacity));
    auto* target = reinterpret_cast<uint8_t*>(out.data() + before);
    const int got = frame ? swr_convert(m_context, &target, capacity,
                                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples)
                          : swr_convert(m_context, &target, capacity, nullptr, 0);
    // Trims the vector to what was written; a negative count restores its old size.
    out.resize(before + static_cast<size_t>(got > 0 ? got : 0));
    return got >= 0;
}

bool SoundResampler::fits(const AVFrame* frame) const
{
    return m_context && frame->format == m_inputFormat && frame->sample_rate == m_inputRate
        && av_channel_layout_compare(&frame->ch_layout, &m_inputLayout) == 0;
}

bool SoundResampler::rebuild(const AVFrame* frame)
{
    // A failed rebuild leaves no context, so fits fails and the next frame tries again.
    swr_free(&m_context);
    av_channel_layout_uninit(&m_inputLayout);
    AVChannelLayout output{};
    if (m_channels == Channels::Mono)
        av_channel_layout_default(&output, 1);
    else if (av_channel_layout_copy(&output, &frame->ch_layout) < 0)
        return false;
    // FFmpeg 5 takes the input layout as non-const; it only reads it.
    auto* input = const_cast<AVChannelLayout*>(&frame->ch_layout);
    // When m_outRate is 0 or below, a 48000 Hz frame stays at 48000 Hz.
    const int outRate = m_outRate > 0 ? m_outRate : frame->sample_rate;
    const bool made = swr_alloc_set_opts2(&m_context, &output, m_format, outRate, input,
                                          static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr)
            >= 0
        && swr_init(m_context) >= 0 && av_channel_layout_copy(&m_inputLayout, &frame->ch_layout) >= 0;
    av_channel_layout_uninit(&output);
    if (!made) {
        swr_free(&m_context);
        return false;
    }
    // Set only after success, so fits compares against a working context.
    m_inputFormat = frame->format;
    m_inputRate = frame->sample_rate;
    return true;
}

} // namespace ravel
