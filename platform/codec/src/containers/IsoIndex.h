#pragma once

#include "ReadStream.h"

#include <cstdint>

namespace ravel {

// False when an MP4 or MOV of the stream, read up to end, declares more
// samples than it can hold, or more than an index of an attachment has:
// FFmpeg would build that index at open, without reading a sample. True for
// anything else and for an address (read as it comes, never ahead).
bool indexBounded(ReadStream* stream, int64_t end);

} // namespace ravel
