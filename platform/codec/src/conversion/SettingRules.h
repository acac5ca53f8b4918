#pragma once

// Every setting a conversion takes, by scope and name, with the values it
// takes: the one place that says what is in range. A setter refuses a value
// outside it; nothing is clamped later.

#include <cstddef>
#include <vector>

namespace ravel {

// The values one position of a setting takes, both ends included.
struct ValueRange
{
    double low;
    double high;
    bool whole; // a whole number (given as a double, the nearest one counts)
};

struct SettingRule
{
    char scope; // 'm' the main settings, 'w' a watermark slot, 'a' a background sound slot
    const char* name;
    char type; // 'n' numbers, 't' text, 's' source
    // Numbers: the counts of values taken (empty: any count up to kMaximumListValues)
    // and the range of each position (the last one stands for the rest).
    std::vector<size_t> counts;
    std::vector<ValueRange> ranges;
    // Copying packets honours the name always ('a'), never ('x'), or only at
    // the values that leave the pictures and the sound as they are ('n': still,
    // or the empty text).
    char copy;
    std::vector<double> still = {};
    // What the values say together: 'z' both 0 or neither, a size of
    // kMaximumPixels at most; 'r' a rectangle
    // (x, y, width, height) inside the picture with a width and a height;
    // 'o' the second 0 (no end) or after the first; 'q' the quotient of the
    // two within the frame rates taken.
    char relation = 0;
};

// A list setting (the equaliser's bands) holds at most this many values.
constexpr size_t kMaximumListValues = 10;
// The largest side of an output picture, a watermark or a text drawn as one,
// and the most pixels of an output picture (3840 x 2160): what one
// conversion's encoder holds grows with them.
constexpr double kMaximumSide = 4096;
constexpr double kMaximumPixels = 3840.0 * 2160.0;
// The frame rates an output takes.
constexpr double kMinimumFrameRate = 1;
constexpr double kMaximumFrameRate = 240;

const std::vector<SettingRule>& settingRules();
// Null for a name the scope does not know.
const SettingRule* settingRule(char scope, const char* name);
// True when the values take one of the rule's counts, each in range, and
// they keep the rule's relation; NaN and infinities never are.
bool valuesFit(const SettingRule& rule, const std::vector<double>& values);

} // namespace ravel
