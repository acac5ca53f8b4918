#include "PhotoKind.h"

#include "WebpAnimation.h"

#include <cstring>

namespace ravel {

const char* photoKind(const uint8_t* head, size_t length)
{
    if (!head)
        return nullptr;
    if (WebpAnimation::isOpaqueStill(head, length))
        return "webp";
    // An image sequence ("avis") is an animation.
    if (length >= 12 && std::memcmp(head + 4, "ftyp", 4) == 0 && std::memcmp(head + 8, "avif", 4) == 0)
        return "avif";
    return nullptr;
}

} // namespace ravel
