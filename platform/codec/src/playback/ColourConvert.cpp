/*
 * Converts colours and frames through libswscale in an explicit YUV colour space. makeScaler
 * builds a same-size, point-sampled context and gives it the BT.709 or BT.601 coefficients.
 * colourToYuv pushes one RGB colour through a 2 x 2 picture to read back its Y, U and V.
 * frameToBgra converts a whole frame to a packed BGRA Picture, using BT.601 when the frame names
 * any other space.
 */
#include "ColourConvert.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace ravel {

namespace {

struct ScalerFree
{
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;

// A scaler between two formats of one size that reads or writes YUV in colourSpace.
ScalerPtr makeScaler(int width, int height, AVPixelFormat from, AVPixelFormat to, int colourSpace)
{
    // SWS_POINT with equal sizes does no resampling, only the format conversion.
    ScalerPtr scaler(sws_getContext(width, height, from, width, height, to, SWS_POINT, nullptr, nullptr, nullptr));
    if (scaler) {
        const int* coefficients = sws_getCoefficients(colourSpace);
        // Source and destination share one coefficient table, with range 0 (limited) on both
        // sides. Brightness 0, and contrast and saturation of 1 << 16 (1.0 in 16.16 fixed point),
        // leave the picture neutral.
        sws_setColorspaceDetails(scaler.get(), coefficients, 0, coefficients, 0, 0, 1 << 16, 1 << 16);
    }
    return scaler;
}

} // namespace

bool colourSpaceKnown(int colourSpace)
{
    // Any other value makes colourToYuv fail and makes frameToBgra fall back to BT.601.
    return colourSpace == SWS_CS_ITU709 || colourSpace == SWS_CS_ITU601;
}

bool colourToYuv(int colourSpace, uint8_t red, uint8_t green, uint8_t blue, uint8_t* y, uint8_t* u, uint8_t* v)
{
    if (!colourSpaceKnown(colourSpace))
        return false;
    // A 2 x 2 block is the smallest picture with one chroma sample.
    constexpr int kSide = 2;
    ScalerPtr scaler = makeScaler(kSide, kSide, AV_PIX_FMT_RGB24, AV_PIX_FMT_YUV420P, colourSpace);
    if (!scaler)
        return false;
    // Every pixel holds the same colour, so luma[0] and the single U and V samples are that
    // colour's values.
    uint8_t rgb[kSide * kSide * 3];
    for (int i = 0; i < kSide * kSide; ++i) {
        rgb[i * 3] = red;
        rgb[i * 3 + 1] = green;
        rgb[i * 3 + 2] = blue;
    }
    uint8_t luma[kSide * kSide];
    uint8_t blueDifference[1];
    uint8_t redDifference[1];
    const uint8_t* source[4] = {rgb, nullptr, nullptr, nullptr};
    const int sourceLines[4] = {kSide * 3, 0, 0, 0};
    uint8_t* target[4] = {luma, blueDifference, redDifference, nullptr};
    const int targetLines[4] = {kSide, 1, 1, 0};
    // sws_scale returns the rows it wrote; anything but 2 counts as failure.
    if (sws_scale(scaler.get(), source, sourceLines, 0, kSide, target, targetLines) != kSide)
        return false;
    *y = luma[0];
    *u = blueDifference[0];
    *v = redDifference[0];
    return true;
}

Picture frameToBgra(const AVFrame* frame)
{
    Picture picture;
    if (!frame || frame->width <= 0 || frame->height <= 0 || frame->width > kMaxPictureSide
        || frame->height > kMaxPictureSide)
        return picture;
    // The frame's colour space value is compared with the swscale constants directly, as the
    // header's numbers note.
    const int colourSpace = colourSpaceKnown(frame->colorspace) ? frame->colorspace : SWS_CS_ITU601;
    ScalerPtr scaler = makeScaler(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  AV_PIX_FMT_BGRA, colourSpace);
    if (!scaler)
        return picture;
    picture.pixels.resize(static_cast<size_t>(frame->width) * frame->height * 4);
    uint8_t* target[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    const int targetLines[4] = {frame->width * 4, 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, target, targetLines)
        != frame->height) {
        // A short conversion clears the pixels and leaves width and height at 0, so the Picture
        // reads as null.
        picture.pixels.clear();
        return picture;
    }
    picture.width = frame->width;
    picture.height = frame->height;
    return picture;
}

} // namespace ravel
