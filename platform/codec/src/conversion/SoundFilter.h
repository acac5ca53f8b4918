#pragma once

// The sound of one output track on its way to the encoder: its volume,
// speed and pitch changed and the background sounds mixed in over their
// ranges, by one filter graph. Frames come in and leave in the encoder's
// sample format, rate and layout.

#include "Effects.h"
#include "FilterGraph.h"

#include <memory>
#include <vector>

namespace ravel {

class BackgroundSound;

class SoundFilter
{
public:
    SoundFilter();
    ~SoundFilter();
    SoundFilter(const SoundFilter&) = delete;
    SoundFilter& operator=(const SoundFilter&) = delete;

    // False when the graph or a background sound cannot be made.
    bool open(const SoundEffects& effects, const AVCodecContext* encoder);
    // Null frame: no more sound.
    bool push(AVFrame* frame);
    // 0 with a frame; AVERROR(EAGAIN) or AVERROR_EOF without one.
    int pull(AVFrame* frame);

private:
    // Feeds the background sounds up to the time the main sound reached.
    bool feedBackgrounds(bool last);

    FilterGraph m_graph;
    AVFilterContext* m_source = nullptr;
    std::vector<std::unique_ptr<BackgroundSound>> m_backgrounds;
    std::vector<AVFilterContext*> m_backgroundSources;
    double m_speed = 1;
    int m_rate = 0;
    int64_t m_pushed = 0; // samples of the main sound so far
};

} // namespace ravel
