/*
 * Turns decoded sound frames into signed 16-bit mono samples through one swresample context. The
 * context is kept while frames keep the same sample format, rate and channel layout, and rebuilt
 * when any of these changes. convert writes into a caller's buffer of known capacity. append grows
 * a vector and, given a null frame, drains what the context holds back.
 */
#include "MonoResampler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace ravel {

MonoResampler::MonoResampler(int outRate) : m_outRate(outRate) {}

MonoResampler::~MonoResampler()
{
    swr_free(&m_context);
    av_channel_layout_uninit(&m_layout);
}

int MonoResampler::convert(AVFrame* frame, int16_t* out, int capacity)
{
    // fits is false while there is no context, so the first frame always builds one.
    if (!fits(frame) && !rebuild(frame))
        return -1;
    auto* target = reinterpret_cast<uint8_t*>(out);
    // Input that does not fit in capacity stays buffered inside the context.
    return swr_convert(m_context, &target, capacity, const_cast<const uint8_t**>(frame->extended_data),
                       frame->nb_samples);
}

bool MonoResampler::append(AVFrame* frame, std::vector<int16_t>& out)
{
    if (frame && !fits(frame) && !rebuild(frame))
        return false;
    // With no context yet, nothing is buffered, so a drain appends nothing and succeeds.
    if (!m_context)
        return true;
    // An upper bound, including delay: 1024 input samples at 48000 Hz converted to 16000 Hz give
    // roughly 342 plus buffered samples.
    const int capacity = swr_get_out_samples(m_context, frame ? frame->nb_samples : 0);
    if (capacity <= 0)
        return capacity == 0;
    const size_t before = out.size();
    // Grows by the bound, then shrinks to the count actually produced; a negative result appends
    // nothing.
    out.resize(before + static_cast<size_t>(capacity));
    auto* target = reinterpret_cast<uint8_t*>(out.data() + before);
    const int got = frame ? swr_convert(m_context, &target, capacity,
                                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples)
                          : swr_convert(m_context, &target, capacity, nullptr, 0);
    out.resize(before + static_cast<size_t>(got > 0 ? got : 0));
    return got >= 0;
}

bool MonoResampler::fits(const AVFrame* frame) const
{
    return m_context && frame->format == m_format && frame->sample_rate == m_rate
        && av_channel_layout_compare(&frame->ch_layout, &m_layout) == 0;
}

bool MonoResampler::rebuild(AVFrame* frame)
{
    swr_free(&m_context);
    av_channel_layout_uninit(&m_layout);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // An outRate of 0 keeps the frame's own rate.
    const int outRate = m_outRate > 0 ? m_outRate : frame->sample_rate;
    if (swr_alloc_set_opts2(&m_context, &mono, AV_SAMPLE_FMT_S16, outRate, &frame->ch_layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr)
            < 0
        || swr_init(m_context) < 0 || av_channel_layout_copy(&m_layout, &frame->ch_layout) < 0) {
        // On any failure the context is freed, so fits stays false and the next frame tries again.
        swr_free(&m_context);
        return false;
    }
    // The format and rate are recorded only after the context is ready.
    m_format = frame->format;
    m_rate = frame->sample_rate;
    return true;
}

} // namespace ravel
