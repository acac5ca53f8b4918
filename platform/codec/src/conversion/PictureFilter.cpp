/*
 * Builds and drives the FFmpeg filter graph that carries one output track's pictures to the
 * encoder. build turns the PictureEffects into one chain from a video source: crop, turn, mirror,
 * colour, fit into the output's size, burnt-in subtitles, speed, output rate, watermarks and the
 * encoder's pixel format. push rebuilds the graph whenever a picture's size or format differs from
 * the one it was built for, then feeds it with times in microseconds. close ends the source at a
 * time worked out from the last pictures' spacing and the speed, and pull returns pictures with
 * pts in microseconds. renderText draws a watermark's text once, in a separate small graph.
 */
#include "PictureFilter.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ravel {

namespace {

// The time base of every source this file feeds and of the pts that pull returns, so all times
// here are microseconds.
constexpr AVRational kMicroseconds = {1, AV_TIME_BASE};
// A text drawn as a picture is at most this wide and high.
constexpr int64_t kMaximumTextSide = 4096;

// An ARGB value as FFmpeg's "#RRGGBBAA", its alpha scaled by opacity (0 to 255).
std::string colour(uint32_t argb, int opacity = 255)
{
    // The alpha is scaled by integer division, so 0xFF at opacity 128 gives 255*128/255 = 128. RGB
    // is written as six hex digits and alpha as two after it: 0xFF336699 at 255 becomes
    // "#336699FF".
    const unsigned alpha = ((argb >> 24) & 0xFFu) * static_cast<unsigned>(opacity) / 255u;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%06X%02X", argb & 0xFFFFFFu, alpha);
    return buffer;
}

// The font file fontconfig picks for the family (a fontconfig pattern, such as
// "DejaVu Serif" or "DejaVu Serif:light") in the style asked; empty when none.
std::string fontFileFor(const Watermark& mark)
{
    // An empty family asks for "Sans". The name is parsed as a pattern, so a style after a colon
    // is kept.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(mark.fontFamily.empty() ? "Sans"
                                                                                               : mark.fontFamily.c_str()));
    if (!pattern)
        return std::string();
    // Any weight or slant the pattern already named is deleted first, so the bold or italic value
    // added is the only one matched on.
    if (mark.bold) {
        FcPatternDel(pattern, FC_WEIGHT);
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    }
    if (mark.italic) {
        FcPatternDel(pattern, FC_SLANT);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    }
    std::string file;
    FcResult result = FcResultNoMatch;
    FcPattern* match = nullptr;
    // Configuration and default substitutions fill the pattern before matching. If substitution
    // fails, no match is made and the result is empty.
    if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        match = FcFontMatch(nullptr, pattern, &result);
    }
    FcChar8* path = nullptr;
    // Only the first file of the match is used. The string belongs to match, so it is copied into
    // file before match is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

// drawtext's options for the watermark's text at x, y (expressions), its colours at opacity.
FilterGraph::Options textOptions(const Watermark& mark, const std::string& x, const std::string& y, int opacity)
{
    // With expansion none, drawtext draws the text literally instead of reading %{...} sequences
    // in it. The text uses colors[0]; the shadow and border use colors[1] and colors[2].
    FilterGraph::Options options = {{"text", mark.text},
                                    {"expansion", "none"},
                                    {"fontsize", std::to_string(mark.fontSize)},
                                    {"fontcolor", colour(mark.colors[0], opacity)},
                                    {"x", x},
                                    {"y", y}};
    // drawtext would take a family with a style for a family name: the file is looked up here.
    const std::string file = mark.fontFile.empty() ? fontFileFor(mark) : mark.fontFile;
    // When fontconfig finds no file, drawtext is given the family name to look up itself.
    if (file.empty())
        options.emplace_back("font", mark.fontFamily.empty() ? "Sans" : mark.fontFamily);
    else
        options.emplace_back("fontfile", file);
    // A shadow is added only when it is offset. Offsets and border width are cut to whole pixels,
    // so 1.7 becomes 1.
    if (mark.shadowX != 0 || mark.shadowY != 0) {
        options.emplace_back("shadowcolor", colour(mark.colors[1], opacity));
        options.emplace_back("shadowx", std::to_string(static_cast<int>(mark.shadowX)));
        options.emplace_back("shadowy", std::to_string(static_cast<int>(mark.shadowY)));
    }
    if (mark.borderWidth > 0) {
        options.emplace_back("bordercolor", colour(mark.colors[2], opacity));
        options.emplace_back("borderw", std::to_string(static_cast<int>(mark.borderWidth)));
    }
    return options;
}

// The smallest part of an RGBA picture that holds everything not transparent; null when nothing is.
FramePtr inkOf(const AVFrame* canvas)
{
    // The bounds start inverted, with left at width and right at -1, so the first opaque pixel
    // sets all four. If right is still -1 afterwards, every alpha was 0.
    int left = canvas->width;
    int right = -1;
    int top = canvas->height;
    int bottom = -1;
    for (int y = 0; y < canvas->height; ++y) {
        const uint8_t* row = canvas->data[0] + static_cast<ptrdiff_t>(y) * canvas->linesize[0];
        for (int x = 0; x < canvas->width; ++x) {
            // Byte 3 of each 4-byte RGBA pixel is its alpha.
            if (row[4 * x + 3] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return nullptr;
    FramePtr ink(av_frame_alloc());
    ink->format = AV_PIX_FMT_RGBA;
    // The bounds are inclusive: ink from x 10 to 19 gives a width of 10.
    ink->width = right - left + 1;
    ink->height = bottom - top + 1;
    // A buffer failure returns null, just as an empty canvas does.
    if (av_frame_get_buffer(ink.get(), 0) < 0)
        return nullptr;
    // Rows are copied one at a time because the two frames' linesizes differ. Each copy starts
    // 4*left bytes into the canvas row.
    for (int y = 0; y < ink->height; ++y)
        std::memcpy(ink->data[0] + static_cast<ptrdiff_t>(y) * ink->linesize[0],
                    canvas->data[0] + static_cast<ptrdiff_t>(top + y) * canvas->linesize[0] + 4 * left,
                    static_cast<size_t>(ink->width) * 4);
    return ink;
}

// Where a watermark of width x height (their names in the filter's expressions) goes.
std::string place(int at, int anchor, const char* size)
{
    // Subtracts the anchor's share of the watermark's size from at. At 100 with anchor 1 gives
    // "100-overlay_w*1/2", which centres the mark on 100. Anchor 0 puts its left or top edge
    // there, and 2 its right or bottom edge.
    return std::to_string(at) + "-" + size + "*" + std::to_string(anchor) + "/2";
}

// The filter's timeline: when the watermark shows; empty for always.
std::string showing(const Watermark& mark)
{
    // showFrom and showUntil are in milliseconds, converted to seconds for t. With an end, the
    // mark shows between the two times. With only a start, it shows from then on. With neither,
    // the result is empty and no enable option is added.
    const std::string from = FilterGraph::decimal(mark.showFrom / 1000.0);
    if (mark.showUntil > 0)
        return "between(t," + from + "," + FilterGraph::decimal(mark.showUntil / 1000.0) + ")";
    return mark.showFrom > 0 ? "gte(t," + from + ")" : std::string();
}

bool isNeutral(double value, double neutral)
{
    // A value within a millionth of neutral counts as neutral, and its filter is left out.
    return std::fabs(value - neutral) < 1e-6;
}

} // namespace

// Counts characters by UTF-8 lead bytes, skipping continuation bytes of the form 10xxxxxx. Lines
// are counted as newlines plus one.
FramePtr renderText(const Watermark& mark)
{
    // A transparent canvas roomy enough for any glyph of the font size, cut to the ink afterwards.
    int64_t characters = 0;
    int64_t lines = 1;
    for (const char c : mark.text) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        lines += c == '\n' ? 1 : 0;
    }
    // Leaves room on each side for the border and both shadow offsets, plus 2 pixels: border 2
    // with shadow 3 and -1 gives a margin of 8.
    const int64_t margin = static_cast<int64_t>(mark.borderWidth + std::fabs(mark.shadowX) + std::fabs(mark.shadowY)) + 2;
    // Allows two font sizes per character plus one spare character, with each side capped at
    // kMaximumTextSide. Five characters at size 20 with margin 8 give 2*20*6+16 = 256 wide, and
    // one line gives 56 high.
    const int64_t width = std::min<int64_t>(kMaximumTextSide, 2 * mark.fontSize * (characters + 1) + 2 * margin);
    const int64_t height = std::min<int64_t>(kMaximumTextSide, 2 * mark.fontSize * lines + 2 * margin);
    FilterGraph graph;
    // A transparent source at rate 1 for duration 1 gives a single picture to draw on.
    AVFilterContext* last = graph.add("color", {{"color", "black@0"},
                                                {"size", std::to_string(width) + "x" + std::to_string(height)},
                                                {"rate", "1"},
                                                {"duration", "1"}});
    last = graph.add("format", {{"pix_fmts", "rgba"}}, last);
    // The text is placed at the margin from the top left, at full opacity 255.
    last = graph.add("drawtext", textOptions(mark, std::to_string(margin), std::to_string(margin), 255), last);
    FramePtr canvas(av_frame_alloc());
    // The graph is finished and pulled once. Any failure, or an output that is not RGBA, gives
    // null, because inkOf reads 4-byte pixels.
    if (!graph.finish(last, true) || graph.pull(canvas.get()) < 0 || canvas->format != AV_PIX_FMT_RGBA)
        return nullptr;
    return inkOf(canvas.get());
}

// effects is kept as a pointer and read again by every build and close, so it must outlive the
// filter.
PictureFilter::PictureFilter(const PictureEffects* effects, int width, int height, AVPixelFormat format,
                             AVRational rate)
    : m_effects(effects), m_width(width), m_height(height), m_format(format), m_rate(rate)
{
}

// Compares the frame with the size and format recorded by the last build. m_sourceFormat starts at
// -1, so a real frame differs before any build.
bool PictureFilter::changes(const AVFrame* frame) const
{
    return frame->width != m_sourceWidth || frame->height != m_sourceHeight || frame->format != m_sourceFormat;
}

// Adds one watermark on top of main and returns the new end of the chain. A picture is overlaid
// first and text drawn over it, so a slot with both shows the text above. A slot with neither
// returns main unchanged.
AVFilterContext* PictureFilter::addWatermark(const Watermark& mark, AVFilterContext* main)
{
    FilterGraph& graph = *m_graph;
    AVFilterContext* last = main;
    if (mark.picture) {
        const AVFrame* picture = mark.picture.get();
        // The still gets its own source. The source and frame are recorded in m_stills so build
        // can push the picture after finish.
        AVFilterContext* source = graph.addVideoSource(picture, kMicroseconds);
        m_stills.emplace_back(source, picture);
        // rect gives the part kept, as fractions of the picture. Each side is clamped to 0..1 and
        // kept at least one pixel: 0.5 of a 300-wide picture crops 150.
        const int cropWidth = std::max(1, static_cast<int>(picture->width * std::clamp(mark.rect[2], 0.0, 1.0)));
        const int cropHeight = std::max(1, static_cast<int>(picture->height * std::clamp(mark.rect[3], 0.0, 1.0)));
        // A width of at least 1 replaces the crop's width, and the scale then multiplies it; a
        // non-positive scale counts as 1. For example, width 0 with scaleX 2 on a 150 crop gives
        // 300.
        const int width = std::max(1, static_cast<int>((mark.width >= 1 ? mark.width : cropWidth)
                                                       * (mark.scaleX > 0 ? mark.scaleX : 1)));
        const int height = std::max(1, static_cast<int>((mark.height >= 1 ? mark.height : cropHeight)
                                                        * (mark.scaleY > 0 ? mark.scaleY : 1)));
        AVFilterContext* chain = graph.add("crop",
                                           {{"w", std::to_string(cropWidth)},
                                            {"h", std::to_string(cropHeight)},
                                            {"x", std::to_string(static_cast<int>(picture->width * mark.rect[0]))},
                                            {"y", std::to_string(static_cast<int>(picture->height * mark.rect[1]))}},
                                           source);
        chain = graph.add("scale", {{"w", std::to_string(width)}, {"h", std::to_string(height)}}, chain);
        chain = graph.add("format", {{"pix_fmts", "rgba"}}, chain);
        // The mask is scaled to the mark's size and made gray, so alphamerge uses its brightness
        // as the picture's alpha. The mask enters alphamerge on input 1.
        if (mark.mask) {
            const AVFrame* maskPicture = mark.mask.get();
            AVFilterContext* maskSource = graph.addVideoSource(maskPicture, kMicroseconds);
            m_stills.emplace_back(maskSource, maskPicture);
            AVFilterContext* mask = graph.add("scale", {{"w", std::to_string(width)}, {"h", std::to_string(height)}},
                                              maskSource);
            mask = graph.add("format", {{"pix_fmts", "gray"}}, mask);
            AVFilterContext* merged = graph.add("alphamerge", {}, chain);
            graph.link(mask, merged, 1);
            chain = merged;
        }
        // Any angle that is not a whole turn is rotated, with the output size grown to hold the
        // turned picture and no fill drawn around it.
        if (mark.rotation % 360 != 0) {
            const std::string angle = FilterGraph::decimal(mark.rotation * M_PI / 180);
            chain = graph.add("rotate", {{"angle", angle},
                                         {"out_w", "rotw(" + angle + ")"},
                                         {"out_h", "roth(" + angle + ")"},
                                         {"fillcolor", "none"}},
                              chain);
        }
        // Below 255, opacity scales the alpha channel: 128 gives aa = 128/255.
        if (mark.opacity < 255)
            chain = graph.add("colorchannelmixer", {{"aa", FilterGraph::decimal(mark.opacity / 255.0)}}, chain);
        // eof_action repeat keeps the single still on every later frame of the main chain. The
        // main chain is overlay input 0 and the mark is input 1.
        FilterGraph::Options options = {{"x", place(mark.x, mark.anchorX, "overlay_w")},
                                        {"y", place(mark.y, mark.anchorY, "overlay_h")},
                                        {"eof_action", "repeat"}};
        if (!showing(mark).empty())
            options.emplace_back("enable", showing(mark));
        AVFilterContext* overlay = graph.add("overlay", options, last);
        graph.link(chain, overlay, 1);
        last = overlay;
    }
    // The text is drawn by drawtext directly on the chain. It is placed using text_w and text_h,
    // and opacity goes into its colours.
    if (!mark.text.empty()) {
        FilterGraph::Options options = textOptions(mark, place(mark.x, mark.anchorX, "text_w"),
                                                   place(mark.y, mark.anchorY, "text_h"), mark.opacity);
        if (!showing(mark).empty())
            options.emplace_back("enable", showing(mark));
        last = graph.add("drawtext", options, last);
    }
    return last;
}

// Starts a fresh graph on each call, dropping the previous one and its stills, and records the
// sample's size and format for changes. Filters are added in this order: crop, turn, flip, eq,
// hue, fit, setsar, subtitles, speed, fps, watermarks, format.
bool PictureFilter::build(const AVFrame* sample)
{
    m_graph = std::make_unique<FilterGraph>();
    m_stills.clear();
    m_sourceWidth = sample->width;
    m_sourceHeight = sample->height;
    m_sourceFormat = sample->format;
    FilterGraph& graph = *m_graph;
    const PictureEffects& effects = *m_effects;
    m_source = graph.addVideoSource(sample, kMicroseconds);
    AVFilterContext* last = m_source;

    int cropWidth = 0;
    int cropHeight = 0;
    croppedSize(effects, sample->width, sample->height, &cropWidth, &cropHeight);
    // The crop filter is added only when the cropped size differs from the picture's.
    if (cropWidth != sample->width || cropHeight != sample->height)
        last = graph.add("crop",
                         {{"w", std::to_string(cropWidth)},
                          {"h", std::to_string(cropHeight)},
                          {"x", std::to_string(static_cast<int>(sample->width * effects.crop[0]))},
                          {"y", std::to_string(static_cast<int>(sample->height * effects.crop[1]))}},
                         last);
    // The rotation is normalised to 0..359, so -90 becomes 270. Quarter turns use transpose and a
    // half turn uses two flips, which move pixels without resampling. Any other angle uses rotate,
    // with a larger output filled with the fill colour.
    const int turn = ((effects.rotation % 360) + 360) % 360;
    if (turn == 90 || turn == 270) {
        last = graph.add("transpose", {{"dir", turn == 90 ? "clock" : "cclock"}}, last);
    } else if (turn == 180) {
        last = graph.add("vflip", {}, graph.add("hflip", {}, last));
    } else if (turn != 0) {
        const std::string angle = FilterGraph::decimal(turn * M_PI / 180);
        last = graph.add("rotate", {{"angle", angle},
                                    {"out_w", "rotw(" + angle + ")"},
                                    {"out_h", "roth(" + angle + ")"},
                                    {"fillcolor", colour(effects.fill)}},
                         last);
    }
    // Bit 1 of flip mirrors left to right and bit 2 top to bottom, so 3 does both.
    if (effects.flip & 1)
        last = graph.add("hflip", {}, last);
    if (effects.flip & 2)
        last = graph.add("vflip", {}, last);
    // All four eq values are set together, and eq is added only when at least one of them is not
    // neutral.
    if (!isNeutral(effects.contrast, 1) || !isNeutral(effects.brightness, 0) || !isNeutral(effects.saturation, 1)
        || !isNeutral(effects.gamma, 1))
        last = graph.add("eq", {{"contrast", FilterGraph::decimal(effects.contrast)},
                                {"brightness", FilterGraph::decimal(effects.brightness)},
                                {"saturation", FilterGraph::decimal(effects.saturation)},
                                {"gamma", FilterGraph::decimal(effects.gamma)}},
                         last);
    if (!isNeutral(effects.hue, 0))
        last = graph.add("hue", {{"h", FilterGraph::decimal(effects.hue)}}, last);

    // Fitted into the output's size: kept in shape on the fill colour, or stretched.
    int turnedWidth = 0;
    int turnedHeight = 0;
    turnedSize(effects, sample->width, sample->height, &turnedWidth, &turnedHeight);
    // A crop's own output size is fitted into first, and that scaled to the output's size.
    const int boxWidth = effects.fitWidth > 0 && effects.fitHeight > 0 ? effects.fitWidth : m_width;
    const int boxHeight = effects.fitWidth > 0 && effects.fitHeight > 0 ? effects.fitHeight : m_height;
    int width = boxWidth;
    int height = boxHeight;
    // To keep the shape, the smaller ratio decides. A 1920x1080 picture in a 1280x1024 box scales
    // by 2/3, so 1280 and 720 go through evenSide and are capped at the box.
    if (effects.fit) {
        const double scale = std::min(double(boxWidth) / turnedWidth, double(boxHeight) / turnedHeight);
        width = std::min(boxWidth, evenSide(turnedWidth * scale));
        height = std::min(boxHeight, evenSide(turnedHeight * scale));
    }
    last = graph.add("scale", {{"w", std::to_string(width)}, {"h", std::to_string(height)}}, last);
    // Padding centres the scaled picture in the box on the fill colour.
    if (width != boxWidth || height != boxHeight) {
        // The padding of subsampled pictures is whole chroma samples: an odd box (MJPEG takes any size) is
        // padded to the even size above it and cut back.
        const int padWidth = (boxWidth + 1) & ~1;
        const int padHeight = (boxHeight + 1) & ~1;
        last = graph.add("pad", {{"w", std::to_string(padWidth)},
                                 {"h", std::to_string(padHeight)},
                                 {"x", std::to_string((padWidth - width) / 2)},
                                 {"y", std::to_string((padHeight - height) / 2)},
                                 {"color", colour(effects.fill)}},
                         last);
        if (padWidth != boxWidth || padHeight != boxHeight)
            last = graph.add("crop", {{"w", std::to_string(boxWidth)}, {"h", std::to_string(boxHeight)}, {"x", "0"}, {"y", "0"}},
                             last);
    }
    // When a fit box was used, the box is then scaled to the output size.
    if (boxWidth != m_width || boxHeight != m_height)
        last = graph.add("scale", {{"w", std::to_string(m_width)}, {"h", std::to_string(m_height)}}, last);
    // Marks the pixels as square after the stretch or fit.
    last = graph.add("setsar", {{"sar", "1"}}, last);

    if (!effects.subtitleFile.empty()) {
        // The subtitles' own times, moved by the delay.
        const std::string delay = std::to_string(effects.subtitleDelay);
        // The first setpts subtracts the delay, converting microseconds to time-base units with
        // /(TB*1000000). The subtitles filter then draws the cue for the shifted time, and the
        // second setpts adds the delay back so the pictures keep their times.
        if (effects.subtitleDelay != 0)
            last = graph.add("setpts", {{"expr", "PTS-" + delay + "/(TB*1000000)"}}, last);
        FilterGraph::Options options = {{"filename", effects.subtitleFile}};
        std::string style = effects.subtitleStyle;
        // libass takes a forced scale as a factor, not in percent as a style line has it.
        if (effects.subtitleScaleX != 100 || effects.subtitleScaleY != 100)
            style += (style.empty() ? "" : ",") + std::string("ScaleX=")
                + FilterGraph::decimal(effects.subtitleScaleX / 100.0)
                + ",ScaleY=" + FilterGraph::decimal(effects.subtitleScaleY / 100.0);
        if (!style.empty())
            options.emplace_back("force_style", style);
        last = graph.add("subtitles", options, last);
        if (effects.subtitleDelay != 0)
            last = graph.add("setpts", {{"expr", "PTS+" + delay + "/(TB*1000000)"}}, last);
    }
    // Faster or slower from the first picture on, which keeps its place in the output.
    if (!isNeutral(effects.speed, 1))
        last = graph.add("setpts", {{"expr", "STARTPTS+(PTS-STARTPTS)/" + FilterGraph::decimal(effects.speed)}},
                         last);
    // The output's rate: pictures are dropped or repeated to it, so that they last as long as the sound.
    last = graph.add("fps", {{"fps", std::to_string(m_rate.num) + "/" + std::to_string(m_rate.den)}}, last);
    // The watermarks go on the output's pictures: an overlay before the rate would end the pictures at its
    // last input frame rather than where the source closed, one frame early.
    for (const Watermark& mark : effects.watermarks)
        last = addWatermark(mark, last);
    // Finally, pictures are converted to the encoder's pixel format.
    last = graph.add("format", {{"pix_fmts", av_get_pix_fmt_name(m_format)}}, last);
    if (!graph.finish(last, true))
        return false;
    // Each still is pushed once as a clone with pts 0, and its source is then ended with null. The
    // overlay's repeat keeps it showing on every frame.
    for (const auto& still : m_stills) {
        FramePtr copy(av_frame_clone(still.second));
        if (!copy)
            return false;
        copy->pts = 0;
        if (!graph.push(still.first, copy.get()) || !graph.push(still.first, nullptr))
            return false;
    }
    return true;
}

// Builds a graph from a frame with only size and format set, then drops it. It also resets the
// recorded format and m_closed, so the first push builds the graph again.
bool PictureFilter::check(int width, int height, int format)
{
    FramePtr sample(av_frame_alloc());
    if (!sample)
        return false;
    sample->width = width;
    sample->height = height;
    sample->format = format;
    const bool built = build(sample.get());
    m_graph.reset();
    m_sourceFormat = -1;
    m_closed = false;
    return built;
}

// A new graph restarts the time bookkeeping: m_firstTime is the first time pushed into it, and the
// first picture after a rebuild has no previous time. Each frame is cloned so its pts can be set
// to time.
bool PictureFilter::push(const AVFrame* frame, int64_t time)
{
    if (!m_graph || changes(frame)) {
        if (!build(frame))
            return false;
        m_firstTime = time;
        m_lastTime = -1;
        m_closed = false;
    }
    FramePtr copy(av_frame_clone(frame));
    if (!copy)
        return false;
    copy->pts = time;
    // Keeps the two latest times so close can measure how long the last picture lasts.
    m_previousTime = m_lastTime;
    m_lastTime = time;
    return m_graph->push(m_source, copy.get());
}

int64_t PictureFilter::frameLength() const
{
    // The inverse of the rate in microseconds: at 30000/1001 fps that is 1001/30000 s, rounded to
    // 33367.
    return av_rescale_q(1, av_inv_q(m_rate), kMicroseconds);
}

bool PictureFilter::close(int64_t until)
{
    // Nothing to end when no graph was built or the graph was already closed.
    if (!m_graph || m_closed)
        return true;
    m_closed = true;
    const double speed = m_effects->speed;
    // Times after the first are divided by speed, as setpts does. At speed 2, with first 0 and
    // last 4,000,000, the last picture lands at 2,000,000.
    const int64_t last = m_firstTime + static_cast<int64_t>((m_lastTime - m_firstTime) / speed);
    // The last picture lasts as long as the one before it did (a lone one, one frame of the output).
    const int64_t lasting = m_previousTime >= 0 ? static_cast<int64_t>((m_lastTime - m_previousTime) / speed)
                                                : frameLength();
    // A negative until takes the last picture's own length, at least 1. Any until is raised to
    // just past the last picture. With pictures 40,000 apart in the example, lasting is 20,000 and
    // until is 2,020,000.
    until = std::max(until < 0 ? last + std::max<int64_t>(1, lasting) : until, last + 1);
    // A clip shorter than one frame of the output still shows its picture for that frame.
    until = std::max(until, m_firstTime + frameLength());
    // The end goes through the speed change as the pictures do: it is given in the input's time.
    return m_graph->close(m_source, m_firstTime + static_cast<int64_t>((until - m_firstTime) * speed));
}

int PictureFilter::pull(AVFrame* frame)
{
    // Before any push there is no graph, and EAGAIN is returned.
    if (!m_graph)
        return AVERROR(EAGAIN);
    const int result = m_graph->pull(frame);
    // pts is rescaled from the graph's output time base only when the picture has a pts.
    if (result >= 0 && frame->pts != AV_NOPTS_VALUE)
        frame->pts = av_rescale_q(frame->pts, m_graph->outputTimeBase(), kMicroseconds);
    return result;
}

} // namespace ravel
