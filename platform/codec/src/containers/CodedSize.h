#pragma once

#include <cstddef>
#include <cstdint>

namespace ravel {

// What a coded stream's own headers say its pictures hold, read before any
// decoder sees them: a decoder allocates for these, whatever a container's
// properties claim.

// Said of a stream that names more than a picture's parameter sets do: no
// bound lets it through.
constexpr uint64_t kUnboundedPixels = UINT64_MAX;

// The pixels of an HEVC sequence parameter set (its NAL unit, header
// included); 0 when unread.
uint64_t hevcSpsPixels(const unsigned char* nal, size_t length);

// The pixels the largest AV1 sequence header among the OBUs codes; 0 when
// none is read, kUnboundedPixels when one cannot be.
uint64_t av1ObuPixels(const unsigned char* obus, size_t length);

} // namespace ravel
