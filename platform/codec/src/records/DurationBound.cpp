/*
 * Caps a declared duration at kMostMicrosecondsPerByte per byte, keeping it whole when bytes is
 * unknown or the product would overflow.
 */
#include "DurationBound.h"

#include <algorithm>

namespace ravel {

int64_t durationTheBytesHold(int64_t declared, int64_t bytes)
{
    // A negative size (unknown) or one whose product would pass INT64_MAX leaves declared as it
    // is, instead of wrapping.
    if (bytes < 0 || bytes > INT64_MAX / kMostMicrosecondsPerByte)
        return declared;
    return std::min(declared, bytes * kMostMicrosecondsPerByte);
}

} // namespace ravel
