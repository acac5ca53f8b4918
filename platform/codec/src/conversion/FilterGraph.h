#pragma once

// A libavfilter graph built filter by filter: options are set by name with
// their raw values, so texts and paths from the user never pass through the
// filter-graph syntax and need no escaping.

#include "CodecObjects.h"

extern "C" {
#include <libavfilter/avfilter.h>
}

#include <string>
#include <utility>
#include <vector>

namespace ravel {

class FilterGraph
{
public:
    using Options = std::vector<std::pair<const char*, std::string>>;

    // A number as an option value.
    static std::string decimal(double value);

    FilterGraph();
    ~FilterGraph();
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    // A picture source of frames like sample, its times in base.
    AVFilterContext* addVideoSource(const AVFrame* sample, AVRational base);
    // A sound source of frames in format, rate and layout, its times in 1/rate.
    AVFilterContext* addAudioSource(int format, int rate, const AVChannelLayout& layout);
    // A filter fed from the first output of from (null: left unlinked); null when it cannot be made.
    AVFilterContext* add(const char* filter, const Options& options, AVFilterContext* from = nullptr);
    bool link(AVFilterContext* from, AVFilterContext* to, unsigned toPad);
    // Ends the graph with a sink after last and checks it.
    bool finish(AVFilterContext* last, bool video);

    // Null frame: no more from that source.
    bool push(AVFilterContext* source, AVFrame* frame);
    // No more from that source, which ends at pts (in the source's time base).
    bool close(AVFilterContext* source, int64_t pts);
    // 0 with a frame, AVERROR(EAGAIN) when more input is needed, AVERROR_EOF at the end.
    int pull(AVFrame* frame);
    AVRational outputTimeBase() const;

private:
    AVFilterGraph* m_graph = nullptr;
    AVFilterContext* m_sink = nullptr;
    bool m_ok = true;
};

} // namespace ravel
