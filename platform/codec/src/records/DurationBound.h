#pragma once

#include <cstdint>

namespace ravel {

// The least a second of media takes in a file: a frame of silence costs
// AMR a byte for 20 ms, Opus in Ogg 4 bytes for 120 ms at the least (33
// bytes a second), and headers and tables come on top. A duration past
// 8 bytes a second is declared, not held: a header's count of packets or
// frames, or a frame's declared length.
constexpr int64_t kMostMicrosecondsPerByte = 125000;

// The duration a file of bytes can hold, declared capped by its bytes (a
// file of unknown size, -1, is taken at its word).
int64_t durationTheBytesHold(int64_t declared, int64_t bytes);

} // namespace ravel
