#pragma once

// What the output settings ask of the pictures and the sound of a
// conversion, read once from the settings by name.

#include "CodecObjects.h"
#include "OutputParam.h"
#include "PrivateFile.h"
#include "SubtitleScript.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ravel {

// A watermark slot: a picture, a text, or both at one place.
struct Watermark
{
    FramePtr picture; // decoded; null without one
    FramePtr mask; // its luma becomes the picture's alpha
    double rect[4] = {0, 0, 1, 1}; // the part of the picture shown, in fractions
    double width = 0; // 0: the picture's own size
    double height = 0;
    int rotation = 0; // degrees, clockwise
    std::string text;
    std::string fontFamily;
    std::string fontFile; // empty, or the held font's path
    std::shared_ptr<const HeldFile> font;
    int fontSize = 18;
    bool bold = false;
    bool italic = false;
    // ARGB: the text, its shadow and its border; the shadow's offset and the border's width.
    uint32_t colors[3] = {0xFFFFFFFFu, 0x80000000u, 0xFF000000u};
    double shadowX = 0;
    double shadowY = 0;
    double borderWidth = 0;
    int opacity = 255;
    int x = 100; // in output pixels, moved by the offset
    int y = 100;
    int anchorX = 0; // the point the place names: 0 the left or top edge, 1 the middle, 2 the right or bottom
    int anchorY = 0;
    double scaleX = 0; // a factor on the size; 0 leaves it
    double scaleY = 0;
    int64_t showFrom = 0; // milliseconds of the output (after a speed change)
    int64_t showUntil = 0; // 0: to the end
};

struct PictureEffects
{
    int width = 0; // the output's size; 0 follows the picture
    int height = 0;
    int fitWidth = 0; // the crop's output size the picture is fitted into before that; 0 none
    int fitHeight = 0;
    double crop[4] = {0, 0, 1, 1}; // x, y, width, height in fractions of the picture
    bool fit = true; // keep the picture's shape, filling the rest with fill; else stretch
    uint32_t fill = 0xFF000000u; // ARGB
    int rotation = 0; // degrees, clockwise
    int flip = 0; // 1 mirrors left to right, 2 top to bottom, 3 both
    double contrast = 1;
    double brightness = 0;
    double saturation = 1;
    double gamma = 1;
    double hue = 0; // degrees
    double speed = 1;
    std::string subtitleFile; // empty, or the held script's path
    std::shared_ptr<const HeldFile> subtitles;
    std::unique_ptr<SubtitleScript> subtitleScript; // the input's own subtitles, when burnt in
    int subtitleScaleX = 100;
    int subtitleScaleY = 100;
    // The subtitles' style over the script's own, as ASS style fields ("Bold=1,MarginV=20").
    std::string subtitleStyle;
    int64_t subtitleDelay = 0; // microseconds
    std::vector<Watermark> watermarks;
};

struct BackgroundSetting
{
    StreamPtr source;
    bool loop = false;
    int volume = 100; // percent
    int fadeIn = 0; // milliseconds
    int fadeOut = 0;
    int64_t start = 0; // microseconds of the output
    int64_t end = 0; // 0: to the output's end
    int64_t outputEnd = 0; // the output's end when known, where a window without an end fades out
    int64_t offset = 0; // where the source starts playing, microseconds
    std::vector<double> eqFrequencies;
    std::vector<double> eqGains; // dB
};

struct SoundEffects
{
    int volume = 100; // percent
    double speed = 1;
    double pitch = 1;
    std::vector<BackgroundSetting> backgrounds;

    // The sound will last length microseconds of the output: windows without an end fade out there.
    void setOutputLength(int64_t length);
};

// A picture side as an even number of pixels, at least 2.
int evenSide(double value);
// The size of the part of a width x height picture the crop keeps.
void croppedSize(const PictureEffects& effects, int width, int height, int* outWidth, int* outHeight);
// The picture size after crop and rotation of a width x height picture; even for a turn other than a
// quarter's.
void turnedSize(const PictureEffects& effects, int width, int height, int* outWidth, int* outHeight);
// The output's size and the crop's output size the settings ask for.
void readOutputSize(const OutputParam::Scope& main, PictureEffects* effects);
// False when a watermark's picture cannot be decoded or the subtitle stream
// of input to burn in cannot be read.
bool readPictureEffects(const OutputParam& param, ReadStream* input, PictureEffects* effects);
SoundEffects readSoundEffects(const OutputParam& param);
// The first picture of a stream, decoded.
FramePtr decodePicture(ReadStream* stream);

} // namespace ravel
