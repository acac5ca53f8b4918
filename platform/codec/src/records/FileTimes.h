#pragma once

// The times a prober, a packet walk or a sound read may give for a file of
// fileBytes, in microseconds, each taken in its full width: what a worker
// sends past them is no decoder's, and what the program's sums over them can
// reach stays far inside 64 bits.

#include <cstdint>

namespace ravel {

// The latest a file's first time may be: the MPEG-TS clock's whole round
// (2^33 ticks at 90 kHz, some 26.5 hours), where a recording starts wherever
// that clock stood.
constexpr int64_t kLatestStartMicroseconds = (int64_t(1) << 33) * 1000000 / 90000;

// From 0 to what the file's bytes can hold (durationTheBytesHold).
bool isDurationOfFile(int64_t duration, int64_t fileBytes);
// A frame's or a packet's time: no further from 0 either way than the
// latest start and all the file can hold after it.
bool isTimeOfFile(int64_t time, int64_t fileBytes);
// A chapter from start for length, both durations of the file, ending
// within what the file can hold.
bool isChapterOfFile(int64_t start, int64_t length, int64_t fileBytes);

} // namespace ravel
