#pragma once

// Pictures scaled through libswscale, apart from Picture so that what only
// reads BMPs and picture heads maps no FFmpeg library.

#include "Picture.h"

namespace ravel {

// Scales planes of an FFmpeg pixel format (AVPixelFormat as int) into a BGRA picture.
Picture scaleToBgra(const uint8_t* const planes[], const int lineSizes[], int format, int width, int height,
                    int targetWidth, int targetHeight);

} // namespace ravel
