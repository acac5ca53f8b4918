#include "SoundFilter.h"

#include "BackgroundSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ravel {

namespace {

// Background sound is kept this far ahead of the main sound, so that the mix never waits for it.
constexpr int kLead = 4096;
// The frames the background sound is made in, and the longest main frame given to the mixer at once.
constexpr int kPart = 1024;

// atempo takes 0.5 to 100 in one step; slower speeds are chained.
AVFilterContext* addTempo(FilterGraph& graph, double factor, AVFilterContext* last)
{
    while (factor < 0.5 && last) {
        last = graph.add("atempo", {{"tempo", "0.5"}}, last);
        factor /= 0.5;
    }
    return std::fabs(factor - 1) < 1e-6 ? last : graph.add("atempo", {{"tempo", FilterGraph::decimal(factor)}}, last);
}

} // namespace

SoundFilter::SoundFilter() = default;
SoundFilter::~SoundFilter() = default;

bool SoundFilter::open(const SoundEffects& effects, const AVCodecContext* encoder)
{
    m_rate = encoder->sample_rate;
    m_speed = effects.speed;
    m_source = m_graph.addAudioSource(encoder->sample_fmt, encoder->sample_rate, encoder->ch_layout);
    AVFilterContext* last = m_source;
    if (std::fabs(effects.pitch - 1) > 1e-6) {
        // Played at another rate and brought back to the output's, then kept at its length.
        last = m_graph.add("asetrate", {{"sample_rate", std::to_string(std::lround(m_rate * effects.pitch))}}, last);
        last = m_graph.add("aresample", {}, last); // to the rate the format at the end asks for
        last = addTempo(m_graph, 1 / effects.pitch, last);
    }
    last = addTempo(m_graph, effects.speed, last);
    if (effects.volume != 100)
        last = m_graph.add("volume", {{"volume", FilterGraph::decimal(effects.volume / 100.0)}}, last);
    if (!effects.backgrounds.empty()) {
        AVFilterContext* mix = m_graph.add(
            "amix", {{"inputs", std::to_string(effects.backgrounds.size() + 1)},
                     {"duration", "first"},
                     {"dropout_transition", "0"},
                     {"normalize", "0"}});
        m_graph.link(last, mix, 0);
        unsigned pad = 1;
        for (const BackgroundSetting& setting : effects.backgrounds) {
            auto background = std::make_unique<BackgroundSound>(setting, m_rate, encoder->ch_layout);
            if (!background->open())
                return false;
            AVFilterContext* source = m_graph.addAudioSource(AV_SAMPLE_FMT_FLTP, m_rate, encoder->ch_layout);
            AVFilterContext* chain = source;
            for (size_t band = 0; band < setting.eqFrequencies.size(); ++band)
                chain = m_graph.add("equalizer", {{"frequency", FilterGraph::decimal(setting.eqFrequencies[band])},
                                                  {"width_type", "o"},
                                                  {"width", "1"},
                                                  {"gain", FilterGraph::decimal(setting.eqGains[band])}},
                                    chain);
            m_graph.link(chain, mix, pad++);
            m_backgrounds.push_back(std::move(background));
            m_backgroundSources.push_back(source);
        }
        last = mix;
    }
    char layout[128] = {};
    av_channel_layout_describe(&encoder->ch_layout, layout, sizeof layout);
    last = m_graph.add("aformat", {{"sample_fmts", av_get_sample_fmt_name(encoder->sample_fmt)},
                                   {"sample_rates", std::to_string(m_rate)},
                                   {"channel_layouts", layout}},
                       last);
    return m_graph.finish(last, false);
}

bool SoundFilter::feedBackgrounds(bool last)
{
    const int64_t wanted = static_cast<int64_t>(m_pushed / m_speed) + kLead;
    for (size_t i = 0; i < m_backgrounds.size(); ++i) {
        BackgroundSound& background = *m_backgrounds[i];
        while (background.given() < wanted) {
            FramePtr frame = background.next(kPart);
            if (!frame || !m_graph.push(m_backgroundSources[i], frame.get()))
                return false;
        }
        if (last && !m_graph.push(m_backgroundSources[i], nullptr))
            return false;
    }
    return true;
}

bool SoundFilter::push(AVFrame* frame)
{
    if (!frame)
        return feedBackgrounds(true) && m_graph.push(m_source, nullptr);
    // The mixer hands on one frame of the background at a time: longer frames (PCM, silence) go in parts of that
    // length, else what it holds back at the end is lost.
    if (!m_backgrounds.empty() && frame->nb_samples > kPart) {
        for (int at = 0; at < frame->nb_samples; at += kPart) {
            FramePtr part(av_frame_alloc());
            part->format = frame->format;
            part->sample_rate = frame->sample_rate;
            part->nb_samples = std::min(kPart, frame->nb_samples - at);
            if (!part || av_channel_layout_copy(&part->ch_layout, &frame->ch_layout) < 0
                || av_frame_get_buffer(part.get(), 0) < 0
                || av_samples_copy(part->extended_data, frame->extended_data, 0, at, part->nb_samples,
                                   frame->ch_layout.nb_channels, static_cast<AVSampleFormat>(frame->format))
                    < 0
                || !push(part.get()))
                return false;
        }
        return true;
    }
    frame->pts = m_pushed;
    m_pushed += frame->nb_samples;
    return m_graph.push(m_source, frame) && feedBackgrounds(false);
}

int SoundFilter::pull(AVFrame* frame)
{
    return m_graph.pull(frame);
}

} // namespace ravel
