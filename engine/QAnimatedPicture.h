#pragma once

#include <string>

// Tells a moving picture from a still one by its file's first bytes: a sticker
// that moves is offered to the player, a still one opens as a picture.
class QAnimatedPicture
{
public:
    // An animated WebP (a VP8X header with the animation flag). False for any
    // other file, and for one that cannot be read.
    static bool isAnimated(const std::string& path);
};
