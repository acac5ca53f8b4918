/*
 * Builds an FFmpeg filter graph step by step: add makes each filter and links it after the one
 * before, the source helpers describe the frames that enter through buffer or abuffer, and finish
 * adds the sink and configures the graph. Any failure clears m_ok, after which add, push, close
 * and pull all refuse, so a caller can chain the steps and check once. Frames go in through push
 * and come out of the sink through pull.
 */
#include "FilterGraph.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

#include <iomanip>
#include <locale>
#include <sstream>

namespace ravel {

std::string FilterGraph::decimal(double value)
{
    // Always with a point: the program's locale may write a comma.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(6) << value;
    return text.str();
}

FilterGraph::FilterGraph() : m_graph(avfilter_graph_alloc())
{
    m_ok = m_graph != nullptr;
    if (m_graph)
        m_graph->nb_threads = 1; // the encoder's threads are the ones that count
}

FilterGraph::~FilterGraph()
{
    avfilter_graph_free(&m_graph);
}

AVFilterContext* FilterGraph::add(const char* filter, const Options& options, AVFilterContext* from)
{
    const AVFilter* kind = m_ok ? avfilter_get_by_name(filter) : nullptr;
    AVFilterContext* context = kind ? avfilter_graph_alloc_filter(m_graph, kind, nullptr) : nullptr;
    bool made = context != nullptr;
    // Once one option fails, the rest are skipped; AV_OPT_SEARCH_CHILDREN lets an option reach the
    // filter's own private options.
    for (const auto& option : options) {
        if (made)
            made = av_opt_set(context, option.first, option.second.c_str(), AV_OPT_SEARCH_CHILDREN) >= 0;
    }
    // Some filters (scale) read the dictionary even when it is empty.
    AVDictionary* rest = nullptr;
    // The filter is initialised, then input pad 0 is linked to output pad 0 of from; a failure at
    // any step leaves m_ok false for every later call.
    made = made && avfilter_init_dict(context, &rest) >= 0 && (!from || link(from, context, 0));
    av_dict_free(&rest);
    if (!made) {
        m_ok = false;
        return nullptr;
    }
    return context;
}

bool FilterGraph::link(AVFilterContext* from, AVFilterContext* to, unsigned toPad)
{
    if (!from || !to || avfilter_link(from, 0, to, toPad) < 0)
        m_ok = false;
    return m_ok;
}

AVFilterContext* FilterGraph::addVideoSource(const AVFrame* sample, AVRational base)
{
    // An unknown aspect (numerator 0) is taken as square pixels.
    const AVRational aspect = sample->sample_aspect_ratio.num > 0 ? sample->sample_aspect_ratio : AVRational{1, 1};
    return add("buffer", {{"width", std::to_string(sample->width)},
                          {"height", std::to_string(sample->height)},
                          {"pix_fmt", std::to_string(sample->format)},
                          {"time_base", std::to_string(base.num) + "/" + std::to_string(base.den)},
                          {"sar", std::to_string(aspect.num) + "/" + std::to_string(aspect.den)}});
}

AVFilterContext* FilterGraph::addAudioSource(int format, int rate, const AVChannelLayout& layout)
{
    char layoutName[128] = {};
    if (av_channel_layout_describe(&layout, layoutName, sizeof layoutName) < 0) {
        m_ok = false;
        return nullptr;
    }
    return add("abuffer", {{"sample_fmt", av_get_sample_fmt_name(static_cast<AVSampleFormat>(format))},
                           {"sample_rate", std::to_string(rate)},
                           {"channel_layout", layoutName},
                           {"time_base", "1/" + std::to_string(rate)}});
}

bool FilterGraph::finish(AVFilterContext* last, bool video)
{
    m_sink = add(video ? "buffersink" : "abuffersink", {}, last);
    // The graph is configured only when every step before succeeded.
    m_ok = m_ok && avfilter_graph_config(m_graph, nullptr) >= 0;
    return m_ok;
}

bool FilterGraph::push(AVFilterContext* source, AVFrame* frame)
{
    // KEEP_REF makes the graph take its own reference, so frame stays the caller's.
    return m_ok && av_buffersrc_add_frame_flags(source, frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
}

bool FilterGraph::close(AVFilterContext* source, int64_t pts)
{
    // End of stream at pts; PUSH makes the filters process what they still hold at once.
    return m_ok && av_buffersrc_close(source, pts, AV_BUFFERSRC_FLAG_PUSH) >= 0;
}

int FilterGraph::pull(AVFrame* frame)
{
    // A failed graph reports end of stream, so draining loops stop.
    return m_ok ? av_buffersink_get_frame(m_sink, frame) : AVERROR_EOF;
}

AVRational FilterGraph::outputTimeBase() const
{
    // Before finish there is no sink, so microseconds are assumed.
    return m_sink ? av_buffersink_get_time_base(m_sink) : AVRational{1, AV_TIME_BASE};
}

} // namespace ravel
