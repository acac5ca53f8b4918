#pragma once

// A picture's YCbCr planes written as a JPEG file as they are: libjpeg takes
// them as raw data, so that a decoder's 4:2:0 picture (HEVC's) is neither
// turned into RGB nor back, nor resampled.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ravel {

// 4:2:0 planes of 8-bit samples, full range, BT.601's matrix: as JFIF holds
// them; the chroma planes have half the sides, rounded up.
struct PlanarPicture
{
    int width = 0;
    int height = 0;
    const uint8_t* planes[3] = {}; // Y, Cb, Cr
    int strides[3] = {};
};

// Appends bytes to the file; false when they could not all be written.
using JpegOutput = std::function<bool(const void* bytes, size_t size)>;

// Writes the picture as a baseline JPEG of quality (libjpeg's scale, as Qt's
// writer takes it); false when it could not be written.
bool writePlanarJpeg(const PlanarPicture& picture, int quality, const JpegOutput& output);

} // namespace ravel
