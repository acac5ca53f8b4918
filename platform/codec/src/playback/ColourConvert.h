#pragma once

// Colour conversion of synthetic frames through libswscale, in the colour
// space a frame names (1 BT.709, 5 BT.601, limited range).

#include "Picture.h"

#include <cstdint>

struct AVFrame;

namespace ravel {

bool colourSpaceKnown(int colourSpace);
bool colourToYuv(int colourSpace, uint8_t red, uint8_t green, uint8_t blue, uint8_t* y, uint8_t* u, uint8_t* v);
// A picture frame of any FFmpeg pixel format as BGRA at its own size.
Picture frameToBgra(const AVFrame* frame);

} // namespace ravel
