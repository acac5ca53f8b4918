/*
 * Reads the output parameters into PictureEffects and SoundEffects: output size, crop, turn,
 * colour, speed, subtitles, watermarks, and background sounds with their windows, fades and
 * equaliser bands. It also works out the sizes of cropped and turned pictures, and decodes the
 * first picture of a stream for watermark pictures and masks. Named files are held open as
 * HeldFile, and the effects use the held path instead of the name.
 */
#include "Effects.h"

#include "Encoding.h"
#include "FilterGraph.h"
#include "PictureFilter.h"
#include "SettingRules.h"
#include "FormatInput.h"

#include <algorithm>
#include <cmath>

namespace ravel {

namespace {

// Watermark pictures past this many pixels are not decoded (a file may claim any size).
constexpr int64_t kMaximumPicturePixels = 8192LL * 8192LL;
// Marks a band without a gain.
constexpr double kNoGain = -1.0e9;

// A named file in place of its name: false when it is no regular file.
bool holdNamedFile(const std::string& name, std::shared_ptr<const HeldFile>* held, std::string* path)
{
    // An empty name asks for no file: true, with held and path left untouched.
    if (name.empty())
        return true;
    *held = HeldFile::open(name);
    *path = *held ? (*held)->path() : std::string();
    return *held != nullptr;
}

StreamPtr sourceOf(const OutputParam::Scope& scope, const char* name)
{
    const auto found = scope.sources.find(name);
    return found == scope.sources.end() ? StreamPtr() : holdStream(found->second.get());
}

bool readWatermark(const OutputParam::Scope& scope, Watermark* mark)
{
    for (int i = 0; i < 4; ++i)
        mark->rect[i] = number(scope, "rect", static_cast<size_t>(i), mark->rect[i]);
    mark->width = number(scope, "size", 0, 0);
    mark->height = number(scope, "size", 1, 0);
    mark->rotation = static_cast<int>(setting(scope, "flag_rotation", 1, 0));
    mark->opacity = static_cast<int>(setting(scope, "opacity", 0, 255));
    // Position defaults to 100 on each axis; offset is added to it.
    mark->x = static_cast<int>(setting(scope, "position", 0, 100) + setting(scope, "offset", 0, 0));
    mark->y = static_cast<int>(setting(scope, "position", 1, 100) + setting(scope, "offset", 1, 0));
    mark->anchorX = static_cast<int>(setting(scope, "anchor", 0, 0));
    mark->anchorY = static_cast<int>(setting(scope, "anchor", 1, 0));
    mark->scaleX = number(scope, "scale", 0, 0);
    mark->scaleY = number(scope, "scale", 1, 0);
    mark->showFrom = setting(scope, "range1", 0, 0);
    mark->showUntil = setting(scope, "range1", 1, 0);
    mark->text = text(scope, "text");
    mark->fontFamily = text(scope, "font_family");
    if (!holdNamedFile(text(scope, "font_file"), &mark->font, &mark->fontFile))
        return false;
    mark->fontSize = static_cast<int>(setting(scope, "font_size", 0, 18));
    mark->bold = number(scope, "styles", 0, 0) != 0;
    mark->italic = number(scope, "styles", 1, 0) != 0;
    for (int i = 0; i < 3; ++i)
        mark->colors[i] = static_cast<uint32_t>(number(scope, "colors", static_cast<size_t>(i), mark->colors[i]));
    mark->shadowX = number(scope, "values", 0, 0);
    mark->shadowY = number(scope, "values", 1, 0);
    mark->borderWidth = number(scope, "values", 2, 0);
    StreamPtr picture = sourceOf(scope, "image_source");
    StreamPtr mask = sourceOf(scope, "mask_source");
    // Pictures and masks are decoded while reading; one that cannot be decoded makes the whole
    // read fail.
    if (picture && !(mark->picture = decodePicture(picture.get())))
        return false;
    return !mask || (mark->mask = decodePicture(mask.get())) != nullptr;
}

// The style setting (1 bold, 2 italic, 4 underlined, 8 struck out) and the
// layout (left, right and vertical margins, font size, alignment 1-9,
// outline, shadow, border style, angle, spacing; 0 keeps the script's own
// size, alignment, outline, shadow and border style) as ASS style fields.
std::string subtitleStyle(const OutputParam::Scope& main)
{
    std::string fields;
    auto add = [&fields](const char* name, const std::string& value) {
        // Fields are joined with commas as name=value pairs.
        fields += (fields.empty() ? "" : ",") + std::string(name) + "=" + value;
    };
    const int64_t style = setting(main, "subtitle_style", 0, 0);
    const char* const styles[] = {"Bold", "Italic", "Underline", "StrikeOut"};
    for (int bit = 0; bit < 4; ++bit) {
        // Example: style 5 sets bits 0 and 2, giving "Bold=1,Underline=1".
        if (style & (1 << bit))
            add(styles[bit], "1");
    }
    // Without a layout only the style bits are returned.
    if (main.numbers.count("subtitle_layout") == 0)
        return fields;
    auto value = [&main](size_t index) { return number(main, "subtitle_layout", index, 0); };
    auto whole = [&value](size_t index) { return std::to_string(std::lround(value(index))); };
    const char* const margins[] = {"MarginL", "MarginR", "MarginV"};
    for (size_t i = 0; i < 3; ++i) {
        if (value(i) != 0)
            add(margins[i], whole(i));
    }
    const char* const kept[] = {"Fontsize", "Alignment", "Outline", "Shadow", "BorderStyle"};
    for (size_t i = 0; i < 5; ++i) {
        // Values of 0 or below are left out, so the script's own field stays.
        if (value(3 + i) <= 0)
            continue;
        if (i != 1) {
            add(kept[i], whole(3 + i));
            continue;
        }
        // libass reads a forced alignment the old SSA way: 1-3 bottom, 5-7 top, 9-11 middle.
        const int numpad = static_cast<int>(std::clamp<long>(std::lround(value(4)), 1, 9));
        const int across = (numpad - 1) % 3;
        add("Alignment", std::to_string(numpad <= 3 ? 1 + across : numpad <= 6 ? 9 + across : 5 + across));
    }
    // Any nonzero angle or spacing, negative ones too, is written as a decimal.
    if (value(8) != 0)
        add("Angle", FilterGraph::decimal(value(8)));
    if (value(9) != 0)
        add("Spacing", FilterGraph::decimal(value(9)));
    return fields;
}

// A watermark picture's side in the output: its size, else the part shown, by its scale.
double markSide(double size, double own, double scale)
{
    // Example: size 0, a 400-pixel picture with half of it shown and scale 1.5 give 200 * 1.5 =
    // 300.
    return (size >= 1 ? size : own) * (scale > 0 ? scale : 1);
}

bool shapesPicture(const Watermark& mark)
{
    // Any size, scale, part less than the whole, turn or mask counts as shaping.
    return mark.width >= 1 || mark.height >= 1 || mark.scaleX > 0 || mark.scaleY > 0 || mark.rect[0] != 0
        || mark.rect[1] != 0 || mark.rect[2] != 1 || mark.rect[3] != 1 || mark.rotation % 360 != 0 || mark.mask;
}

} // namespace

int evenSide(double value)
{
    // Rounds to the nearest even number, at least 2: 101 gives lround(50.5) = 51, so 102; 0.4
    // gives 2.
    return std::max(2, static_cast<int>(std::lround(value / 2)) * 2);
}

void croppedSize(const PictureEffects& effects, int width, int height, int* outWidth, int* outHeight)
{
    // The whole picture keeps its size, odd or not: only the encoder decides what it cannot write.
    *outWidth = effects.crop[0] <= 0 && effects.crop[2] >= 1
        ? width
        : std::min(width & ~1, evenSide(width * std::clamp(effects.crop[2], 0.0, 1.0)));
    *outHeight = effects.crop[1] <= 0 && effects.crop[3] >= 1
        ? height
        : std::min(height & ~1, evenSide(height * std::clamp(effects.crop[3], 0.0, 1.0)));
}

void turnedSize(const PictureEffects& effects, int width, int height, int* outWidth, int* outHeight)
{
    int cropWidth = 0;
    int cropHeight = 0;
    croppedSize(effects, width, height, &cropWidth, &cropHeight);
    // Normalised to 0 to 359 for negative turns too: -90 becomes 270.
    const int turn = ((effects.rotation % 360) + 360) % 360;
    if (turn % 90 == 0) {
        const bool across = turn % 180 != 0;
        *outWidth = across ? cropHeight : cropWidth;
        *outHeight = across ? cropWidth : cropHeight;
        return;
    }
    // Other angles take the turned bounding box. Example: 1920x1080 at 45° gives (1920 + 1080) *
    // 0.7071 = 2121.3, evened to 2122 on both sides.
    const double angle = turn * M_PI / 180;
    const double c = std::fabs(std::cos(angle));
    const double s = std::fabs(std::sin(angle));
    *outWidth = evenSide(cropWidth * c + cropHeight * s);
    *outHeight = evenSide(cropWidth * s + cropHeight * c);
}

void readOutputSize(const OutputParam::Scope& main, PictureEffects* effects)
{
    // A crop size with both sides set gives the box to fit into and the output size. A video size
    // with both sides set replaces only the output size; with neither, both stay 0.
    const bool cropped = setting(main, "crop_output_size", 0, 0) > 0 && setting(main, "crop_output_size", 1, 0) > 0;
    const bool sized = setting(main, "video_size", 0, 0) > 0 && setting(main, "video_size", 1, 0) > 0;
    if (cropped) {
        effects->fitWidth = static_cast<int>(setting(main, "crop_output_size", 0, 0));
        effects->fitHeight = static_cast<int>(setting(main, "crop_output_size", 1, 0));
    }
    effects->width = static_cast<int>(setting(main, sized ? "video_size" : "crop_output_size", 0, 0));
    effects->height = static_cast<int>(setting(main, sized ? "video_size" : "crop_output_size", 1, 0));
}

bool readPictureEffects(const OutputParam& param, ReadStream* input, PictureEffects* effects)
{
    const OutputParam::Scope& main = param.main();
    readOutputSize(main, effects);
    for (int i = 0; i < 4; ++i)
        effects->crop[i] = number(main, "crop_rect", static_cast<size_t>(i), effects->crop[i]);
    effects->fit = setting(main, "crop_fill", 0, 1) != 0;
    effects->fill = static_cast<uint32_t>(setting(main, "crop_fill", 1, 0xFF000000u));
    effects->rotation = static_cast<int>(setting(main, "rotation", 0, 0));
    effects->flip = static_cast<int>(setting(main, "flip", 0, 0));
    // Percentages become factors; hue is taken as it is.
    effects->contrast = number(main, "video_effects", 0, 100) / 100;
    effects->brightness = number(main, "video_effects", 1, 0) / 100;
    effects->saturation = number(main, "video_effects", 2, 100) / 100;
    effects->gamma = number(main, "video_effects", 3, 100) / 100;
    effects->hue = number(main, "video_effects", 4, 0);
    effects->speed = setting(main, "video_speed", 0, 100) / 100.0;
    if (!holdNamedFile(text(main, "subtitle_file"), &effects->subtitles, &effects->subtitleFile))
        return false;
    // The subtitles filter opens its file through FFmpeg with no protocol
    // whitelist: a playlist there would open what it names. It is given a
    // script written here from the named file, read as every input is.
    if (!effects->subtitleFile.empty()) {
        // The held file is read again through a duplicate descriptor, and SubtitleScript writes it
        // out to a path of its own.
        const StreamPtr named(ReadStream::openDescriptor(effects->subtitles->duplicate()));
        effects->subtitleScript = std::make_unique<SubtitleScript>();
        if (!named || !effects->subtitleScript->write(named.get(), 0))
            return false;
        effects->subtitleFile = effects->subtitleScript->path();
    }
    effects->subtitleStyle = subtitleStyle(main);
    // A burn-in without a stream or file named takes the input's first subtitle stream.
    const bool burnIn = setting(main, "subtitle_burn_in", 0, 0) != 0 && effects->subtitleFile.empty();
    // subtitle_stream defaults to -1 and a burn-in raises it to 0. A chosen stream's script
    // replaces any earlier one.
    const int64_t subtitleStream = std::max<int64_t>(setting(main, "subtitle_stream", 0, -1), burnIn ? 0 : -1);
    if (subtitleStream >= 0) {
        effects->subtitleScript = std::make_unique<SubtitleScript>();
        if (!input || !effects->subtitleScript->write(input, static_cast<int>(subtitleStream)))
            return false;
        effects->subtitleFile = effects->subtitleScript->path();
    }
    effects->subtitleScaleX = static_cast<int>(setting(main, "subtitle_scale", 0, 100));
    effects->subtitleScaleY = static_cast<int>(setting(main, "subtitle_scale", 1, 100));
    effects->subtitleDelay = setting(main, "subtitle_delay", 0, 0);
    // Every 'w' overlay is read as a watermark; any one that fails fails the whole read.
    for (const OutputParam::Scope* slot : param.overlays('w')) {
        Watermark mark;
        if (!readWatermark(*slot, &mark))
            return false;
        // A text that is sized, cut, turned or masked is drawn as a picture first, which then takes them.
        if (!mark.picture && !mark.text.empty() && shapesPicture(mark)) {
            mark.picture = renderText(mark);
            mark.text.clear();
        }
        // The size and scale together may ask for no more than the largest side: the cost of the scaling.
        if (mark.picture
            && (markSide(mark.width, mark.picture->width * mark.rect[2], mark.scaleX) > kMaximumSide
                || markSide(mark.height, mark.picture->height * mark.rect[3], mark.scaleY) > kMaximumSide))
            return false;
        // Marks with neither picture nor text are dropped.
        if (mark.picture || !mark.text.empty())
            effects->watermarks.push_back(std::move(mark));
    }
    return true;
}

SoundEffects readSoundEffects(const OutputParam& param)
{
    const OutputParam::Scope& main = param.main();
    SoundEffects effects;
    // audio_effects defaults to on; off leaves SoundEffects' own defaults.
    if (setting(main, "audio_effects", 0, 1) != 0) {
        effects.volume = static_cast<int>(setting(main, "volume", 0, 100));
        effects.speed = setting(main, "audio_speed", 0, 100) / 100.0;
        effects.pitch = setting(main, "pitch", 0, 100) / 100.0;
    }
    for (const OutputParam::Scope* slot : param.overlays('a')) {
        BackgroundSetting background;
        background.source = sourceOf(*slot, "audio_source");
        // Slots without a source are skipped.
        if (!background.source)
            continue;
        background.loop = setting(*slot, "loop", 0, 0) != 0;
        background.volume = static_cast<int>(setting(*slot, "volume", 0, 100));
        background.fadeIn = static_cast<int>(setting(*slot, "fade", 0, 0));
        background.fadeOut = static_cast<int>(setting(*slot, "fade", 1, 0));
        // The window's values are multiplied by 1000; gainAt and next treat the results as
        // microseconds.
        background.start = setting(*slot, "window", 0, 0) * 1000;
        background.end = setting(*slot, "window", 1, 0) * 1000;
        // The offset is kept as it is and is sought as an AV_TIME_BASE timestamp.
        background.offset = setting(*slot, "offset", 0, 0);
        // The bands, given as integers or as doubles; a frequency without its gain has none.
        for (size_t band = 0; band < kMaximumListValues; ++band) {
            const double frequency = number(*slot, "eq_frequencies", band, 0);
            const double gain = number(*slot, "eq_gains", band, kNoGain);
            if (frequency <= 0 || gain == kNoGain)
                break;
            background.eqFrequencies.push_back(frequency);
            background.eqGains.push_back(gain);
        }
        effects.backgrounds.push_back(std::move(background));
    }
    return effects;
}

void SoundEffects::setOutputLength(int64_t length)
{
    // Negative lengths become 0, which gainAt treats as no output end.
    for (BackgroundSetting& background : backgrounds)
        background.outputEnd = std::max<int64_t>(0, length);
}

FramePtr decodePicture(ReadStream* stream)
{
    FormatInput input(stream);
    if (!input.open())
        return nullptr;
    const int index = av_find_best_stream(input.context(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodecParameters* picture = index >= 0 ? input.context()->streams[index]->codecpar : nullptr;
    // The size is checked from the stream parameters before anything is decoded.
    if (!picture || picture->width <= 0 || picture->height <= 0
        || int64_t(picture->width) * picture->height > kMaximumPicturePixels)
        return nullptr;
    CodecPtr decoder = openDecoder(input.context()->streams[index], 1);
    if (!decoder)
        return nullptr;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    bool ended = false;
    while (!ended) {
        // Once reading ends, a null packet drains the decoder; the first frame received is
        // returned, and nothing after one drain gives null.
        ended = av_read_frame(input.context(), packet.get()) < 0;
        if (!ended && packet->stream_index != index) {
            av_packet_unref(packet.get());
            continue;
        }
        avcodec_send_packet(decoder.get(), ended ? nullptr : packet.get());
        av_packet_unref(packet.get());
        if (avcodec_receive_frame(decoder.get(), frame.get()) >= 0)
            return frame;
    }
    return nullptr;
}

} // namespace ravel
