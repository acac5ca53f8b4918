// What a WebP file's first bytes tell, apart from the decoder, so that telling
// a photo's kind maps no libwebp.

#include "WebpAnimation.h"

#include <cstring>

namespace ravel {

namespace {

// VP8X's flags: bit 1 an animation.
constexpr uint8_t kAnimationFlag = 0x02;
constexpr uint8_t kAlphaFlag = 0x10;

} // namespace

bool WebpAnimation::isWebp(const uint8_t* head, size_t length)
{
    return length >= kRiffHeader && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
}

bool WebpAnimation::isAnimated(const uint8_t* head, size_t length)
{
    return isWebp(head, length) && length >= kRiffHeader + 9 && std::memcmp(head + kRiffHeader, "VP8X", 4) == 0
        && (head[kRiffHeader + 8] & kAnimationFlag) != 0;
}

bool WebpAnimation::isOpaqueStill(const uint8_t* head, size_t length)
{
    if (!isWebp(head, length) || length < kRiffHeader + 9)
        return false;
    const uint8_t* chunk = head + kRiffHeader;
    return std::memcmp(chunk, "VP8 ", 4) == 0
        || (std::memcmp(chunk, "VP8X", 4) == 0 && (chunk[8] & (kAnimationFlag | kAlphaFlag)) == 0);
}

} // namespace ravel
