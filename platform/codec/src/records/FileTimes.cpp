/*
 * Bounds a file's times by what its bytes can hold, with no declared cap, so a file of unknown
 * size allows anything up to INT64_MAX.
 */
#include "FileTimes.h"

#include "DurationBound.h"

namespace ravel {

namespace {

int64_t mostDuration(int64_t fileBytes)
{
    return durationTheBytesHold(INT64_MAX, fileBytes);
}

} // namespace

bool isDurationOfFile(int64_t duration, int64_t fileBytes)
{
    return duration >= 0 && duration <= mostDuration(fileBytes);
}

bool isTimeOfFile(int64_t time, int64_t fileBytes)
{
    const int64_t held = mostDuration(fileBytes);
    // Adding the latest start saturates at INT64_MAX rather than overflowing when the held bound
    // is already near the top.
    const int64_t most = held > INT64_MAX - kLatestStartMicroseconds ? INT64_MAX : held + kLatestStartMicroseconds;
    return time >= -most && time <= most;
}

bool isChapterOfFile(int64_t start, int64_t length, int64_t fileBytes)
{
    // Since start has passed as a duration, mostDuration minus start cannot go negative.
    return isDurationOfFile(start, fileBytes) && length >= 0 && length <= mostDuration(fileBytes) - start;
}

} // namespace ravel
