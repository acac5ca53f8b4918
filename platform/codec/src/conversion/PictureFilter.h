#pragma once

// The pictures of one output track on their way to the encoder: cropped,
// turned, mirrored, coloured, fitted to the output's size, subtitled,
// watermarked and sped up by one filter graph. The graph is made for the
// first picture and made again when the pictures change size or format.

#include "Effects.h"
#include "FilterGraph.h"

#include <memory>

namespace ravel {

// The text of a watermark drawn on a transparent RGBA picture just as large
// as it is; null when nothing shows.
FramePtr renderText(const Watermark& mark);

class PictureFilter
{
public:
    // Pictures leave at width x height in format, rate frames a second.
    PictureFilter(const PictureEffects* effects, int width, int height, AVPixelFormat format, AVRational rate);

    // time in microseconds.
    bool push(const AVFrame* frame, int64_t time);
    // No more pictures: the last one lasts until the output time until
    // (microseconds), or one frame when until is negative. Once only.
    bool close(int64_t until = -1);
    // One frame of the output's rate, in microseconds.
    int64_t frameLength() const;
    // 0 with a picture whose pts is in microseconds; AVERROR(EAGAIN) or AVERROR_EOF without one.
    int pull(AVFrame* frame);
    // True when frame needs a graph other than the current one (push drains nothing itself).
    bool changes(const AVFrame* frame) const;
    // Makes the graph for pictures of this size and format once, so that a
    // missing subtitle file or font shows before the first picture.
    bool check(int width, int height, int format);

private:
    bool build(const AVFrame* sample);
    AVFilterContext* addWatermark(const Watermark& mark, AVFilterContext* main);

    const PictureEffects* m_effects;
    const int m_width;
    const int m_height;
    const AVPixelFormat m_format;
    const AVRational m_rate;
    std::unique_ptr<FilterGraph> m_graph;
    AVFilterContext* m_source = nullptr;
    std::vector<std::pair<AVFilterContext*, const AVFrame*>> m_stills; // watermark pictures, given once
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_sourceFormat = -1;
    int64_t m_firstTime = -1; // of the pictures pushed into the current graph
    int64_t m_previousTime = -1;
    int64_t m_lastTime = -1;
    bool m_closed = false;
};

} // namespace ravel
