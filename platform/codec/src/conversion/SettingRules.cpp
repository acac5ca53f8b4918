/*
 * Holds the rules for every setting the converters take, by scope letter and name. Each rule gives
 * the setting's type, allowed counts, value ranges, a letter for how a copy treats it and an
 * optional relation between values. settingRule finds a rule by a linear scan of the table.
 * valuesFit checks a list of numbers against a rule: first the count, then each value's range,
 * then the relation. The table is built on first use and returned by reference.
 */
#include "SettingRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ravel {

namespace {

// Ranges include both ends, because valuesFit refuses only values below low or above high.
constexpr ValueRange whole(double low, double high)
{
    return {low, high, true};
}

constexpr ValueRange real(double low, double high)
{
    return {low, high, false};
}

// A range of one value, used where only a neutral value is allowed.
constexpr ValueRange exactly(double value)
{
    return {value, value, true};
}

// The largest unsigned and signed 32-bit values, and one day in milliseconds and in microseconds,
// used as bounds.
constexpr double kUint32 = 4294967295.0;
constexpr double kInt32 = 2147483647.0;
constexpr double kDayMs = 86400.0 * 1000;
constexpr double kDayUs = kDayMs * 1000;

const ValueRange kFlag = whole(0, 1);
const ValueRange kSide = whole(0, kMaximumSide);
// A watermark may sit up to a full side beyond either edge.
const ValueRange kPlace = whole(-kMaximumSide, kMaximumSide);
const ValueRange kFraction = real(0, 1);
const ValueRange kDegrees = whole(-360, 360);
const ValueRange kArgb = whole(0, kUint32);

} // namespace

const std::vector<SettingRule>& settingRules()
{
    // Initialised once, on the first call, so the pointers settingRule returns stay valid. When a
    // rule has fewer ranges than values, its last range covers the rest: crop_rect's single
    // kFraction covers all four values. An empty count list allows any count up to
    // kMaximumListValues.
    static const std::vector<SettingRule> table = {
        // Records and choices of tracks, kept by a copy too.
        {'m', "codec_ids", 'n', {2}, {whole(0, kUint32)}, 'a'},
        {'m', "title", 't', {}, {}, 'a'},
        {'m', "fast_start", 'n', {1}, {kFlag}, 'a'},
        {'m', "multithread", 'n', {1}, {kFlag}, 'a'},
        {'m', "watermark_count", 'n', {1}, {whole(0, 64)}, 'a'},
        {'m', "audio_background_count", 'n', {1}, {whole(0, 64)}, 'a'},
        {'m', "subtitle_selection", 'n', {2}, {whole(0, kUint32)}, 'a'},
        {'m', "crop_source_size", 'n', {2}, {whole(0, 65535)}, 'a'},
        {'m', "crop_fill", 'n', {2}, {kFlag, kArgb}, 'a'},
        {'m', "audio_effects", 'n', {1}, {kFlag}, 'a'},
        // Percent; past 400 libass draws letters larger than any picture, at a cost that grows with them.
        {'m', "subtitle_scale", 'n', {2}, {whole(10, 400)}, 'a'},
        {'m', "subtitle_delay", 'n', {1}, {whole(-kDayUs, kDayUs)}, 'a'},
        {'m', "subtitle_style", 'n', {1}, {whole(0, 15)}, 'a'},
        // Margins, font size, alignment, outline, shadow, border style, angle, spacing.
        {'m', "subtitle_layout", 'n', {10},
         {kSide, kSide, kSide, whole(0, 400), whole(0, 9), whole(0, 50), whole(0, 50), whole(0, 3), real(-360, 360),
          real(-100, 100)},
         'a'},
        // What the encoders make.
        {'m', "video_size", 'n', {2}, {kSide}, 'x', {}, 'z'},
        {'m', "frame_rate", 'n', {2}, {whole(1, 1000000)}, 'x', {}, 'q'},
        {'m', "video_bitrate", 'n', {1}, {whole(0, 500000)}, 'x'},
        {'m', "audio_bitrate", 'n', {1}, {whole(0, 1024)}, 'x'},
        {'m', "video_quality", 'n', {1}, {whole(0, 100)}, 'x'},
        {'m', "audio_quality", 'n', {1}, {whole(0, 100)}, 'x'},
        {'m', "video_profile", 'n', {2}, {whole(0, kInt32), whole(0, 65535)}, 'x'},
        {'m', "channels", 'n', {1}, {whole(1, 8)}, 'x'},
        {'m', "sample_rate", 'n', {1}, {whole(8000, 192000)}, 'x'},
        {'m', "sample_format", 'n', {1}, {whole(0, 2)}, 'x'},
        {'m', "audio_encoder", 't', {}, {}, 'x'},
        // Effects: a copy takes only their neutral values.
        {'m', "volume", 'n', {1}, {whole(0, 1000)}, 'n', {100}},
        {'m', "audio_speed", 'n', {1}, {whole(10, 1000)}, 'n', {100}},
        {'m', "video_speed", 'n', {1}, {whole(10, 1000)}, 'n', {100}},
        {'m', "pitch", 'n', {1}, {whole(25, 400)}, 'n', {100}},
        {'m', "crop_output_size", 'n', {2}, {kSide}, 'n', {0, 0}, 'z'},
        {'m', "crop_rect", 'n', {4}, {kFraction}, 'n', {0, 0, 1, 1}, 'r'},
        {'m', "rotation", 'n', {1}, {kDegrees}, 'n', {0}},
        {'m', "flip", 'n', {1}, {whole(0, 3)}, 'n', {0}},
        // Contrast, brightness, saturation and gamma in percent, hue in degrees.
        {'m', "video_effects", 'n', {5},
         {real(0, 1000), real(-100, 100), real(0, 300), real(10, 1000), real(-360, 360)}, 'n', {100, 0, 100, 100, 0}},
        {'m', "subtitle_file", 't', {}, {}, 'n'},
        {'m', "subtitle_stream", 'n', {1}, {whole(-1, 1000)}, 'n', {-1}},
        {'m', "subtitle_burn_in", 'n', {1}, {kFlag}, 'n', {0}},

        // Image and text watermarks share their slots; without a picture or a text a slot shows nothing.
        {'w', "image_source", 's', {}, {}, 'x'},
        {'w', "mask_source", 's', {}, {}, 'a'},
        {'w', "text", 't', {}, {}, 'n'},
        {'w', "font_family", 't', {}, {}, 'a'},
        {'w', "font_file", 't', {}, {}, 'a'},
        {'w', "opacity", 'n', {1}, {whole(0, 255)}, 'a'},
        {'w', "position", 'n', {2}, {kPlace}, 'a'},
        {'w', "offset", 'n', {2}, {kPlace}, 'a'},
        {'w', "size", 'n', {2}, {real(0, kMaximumSide)}, 'a'},
        {'w', "rect", 'n', {4}, {kFraction}, 'a', {}, 'r'},
        {'w', "flag_rotation", 'n', {2}, {exactly(0), kDegrees}, 'a'},
        {'w', "font_size", 'n', {1}, {whole(1, 400)}, 'a'},
        // Bold and italic; underlined and struck out (the last two of four) are not drawn.
        {'w', "styles", 'n', {2, 4}, {kFlag, kFlag, exactly(0), exactly(0)}, 'a'},
        {'w', "colors", 'n', {3}, {kArgb}, 'a'},
        // Shadow x and y, border width; a fourth value, when given, is 0.
        {'w', "values", 'n', {3, 4}, {real(-100, 100), real(-100, 100), real(0, 100), exactly(0)}, 'a'},
        {'w', "flags", 'n', {2}, {kFlag}, 'a'},
        {'w', "anchor", 'n', {2}, {whole(0, 2)}, 'a'},
        {'w', "scale", 'n', {2}, {real(0, 16)}, 'a'},
        {'w', "range1", 'n', {2}, {whole(0, kDayMs)}, 'a', {}, 'o'},
        // Fields the converters do not draw: their neutral values only.
        {'w', "blend", 'n', {1}, {exactly(0)}, 'a'},
        {'w', "percents", 'n', {3}, {exactly(100)}, 'a'},
        {'w', "edge_shadow", 'n', {2}, {exactly(0)}, 'a'},
        {'w', "size_mode", 'n', {1}, {exactly(17)}, 'a'},
        {'w', "origin", 'n', {2}, {exactly(0)}, 'a'},
        {'w', "range2", 'n', {2}, {exactly(0)}, 'a'},
        {'w', "flag4", 'n', {1}, {exactly(0)}, 'a'},
        {'w', "align", 'n', {1}, {exactly(0)}, 'a'},

        {'a', "audio_source", 's', {}, {}, 'x'},
        {'a', "loop", 'n', {1}, {kFlag}, 'a'},
        {'a', "mix", 'n', {1}, {exactly(1)}, 'a'},
        {'a', "volume", 'n', {1}, {whole(0, 1000)}, 'a'},
        {'a', "fade", 'n', {2}, {whole(0, kDayMs)}, 'a'},
        {'a', "window", 'n', {2}, {whole(0, kDayMs)}, 'a', {}, 'o'},
        {'a', "offset", 'n', {1, 2}, {whole(0, kDayUs), exactly(0)}, 'a'},
        {'a', "eq_frequencies", 'n', {}, {real(20, 20000)}, 'a'},
        {'a', "eq_gains", 'n', {}, {real(-30, 30)}, 'a'},
    };
    return table;
}

const SettingRule* settingRule(char scope, const char* name)
{
    // The first rule with this scope and name wins, so "volume" under 'm' and under 'a' are
    // separate rules. Returns null when no rule matches.
    for (const SettingRule& rule : settingRules()) {
        if (rule.scope == scope && std::strcmp(rule.name, name) == 0)
            return &rule;
    }
    return nullptr;
}

bool valuesFit(const SettingRule& rule, const std::vector<double>& values)
{
    // Only 'n' rules take numbers, so text and source rules always fail here.
    if (rule.type != 'n')
        return false;
    // The count passes when it equals one of the listed counts, or, when none are listed, when it
    // is at most kMaximumListValues. For example, styles takes 2 or 4 values.
    bool counted = rule.counts.empty() && values.size() <= kMaximumListValues;
    for (size_t count : rule.counts)
        counted = counted || values.size() == count;
    if (!counted)
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        // Past the last range given, the last range repeats.
        const ValueRange& range = rule.ranges[std::min(i, rule.ranges.size() - 1)];
        // NaN is refused here before the range test. Every comparison with NaN is false, so it
        // would otherwise pass.
        if (!std::isfinite(values[i]) || values[i] < range.low || values[i] > range.high)
            return false;
    }
    switch (rule.relation) {
    case 'z':
        // 'z': both sides zero or both nonzero, with a product within kMaximumPixels. 0x0 passes
        // and 1920x0 fails.
        return (values[0] == 0) == (values[1] == 0) && values[0] * values[1] <= kMaximumPixels;
    case 'r':
        // 'r': width and height must be positive and the rectangle must end within 1, with 1e-9
        // slack for rounding. x 0.25 with width 0.75 passes.
        return values[2] > 0 && values[3] > 0 && values[0] + values[2] <= 1 + 1e-9
            && values[1] + values[3] <= 1 + 1e-9;
    case 'o':
        // 'o': an end of 0 means no end; any other end must come after the start.
        return values[1] == 0 || values[1] > values[0];
    case 'q': {
        // 'q': the rate is numerator over denominator, and the ranges keep the denominator at
        // least 1. 30000/1001 gives about 29.97, which is checked against the frame-rate bounds.
        const double rate = values[0] / values[1];
        return rate >= kMinimumFrameRate && rate <= kMaximumFrameRate;
    }
    default:
        return true;
    }
}

} // namespace ravel
