#pragma once

#include "ReadStream.h"

#include <cstddef>
#include <cstdint>

namespace ravel {

// False for a PNG whose chunks declare more than a picture costs, found by
// their headers alone before FFmpeg inflates any: pixels that take more than
// kMaxPicturePixels 8-bit RGBA pixels do (16-bit RGBA counts twice), or
// compressed profiles and texts (iCCP, zTXt, iTXt) beyond kMaxPngTextBytes,
// which inflate up to a thousandfold. Anything else is true.
bool pngWithinBounds(ReadStream* stream);

// The bytes a pixel of the PNG whose file begins with head takes decoded;
// 0 for no PNG.
int64_t pngPixelBytes(const unsigned char* head, size_t length);

// The compressed profile and texts of a PNG: phones write a profile of a few
// kilobytes and XMP of tens; 128 KB inflate to at most 132 MB.
constexpr int64_t kMaxPngTextBytes = 128 * 1024;

} // namespace ravel
