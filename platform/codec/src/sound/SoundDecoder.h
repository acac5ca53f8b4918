#pragma once

// The whole sound of a media stream as 16-bit mono samples at one rate, for
// a sound laid under a synthetic clip. Bounded: past maxDuration the rest is
// left out, so a long or hostile file costs at most that much memory.

#include "ReadStream.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace ravel {

// Empty when the stream has no sound the library can decode; cut short once
// interrupt turns true.
std::vector<int16_t> decodeSound(ReadStream* stream, int sampleRate, int64_t maxDuration,
                                 const std::atomic<bool>* interrupt);

} // namespace ravel
