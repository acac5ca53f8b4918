#pragma once

#include "ReadStream.h"

#include <cstdint>

namespace ravel {

// True when decoding the HEIF item of the stream stays within the picture
// bounds, its whole derivation walked in the file before anything is decoded
// (grids, grids of grids, 'iden' and 'iovl' items, alpha planes; a cycle is
// refused): at most 256 decodes, their pictures at their coded sizes within
// the pixel cap, and the pictures derivations make within it too.
bool heifDerivationDecodable(ReadStream* stream, uint32_t item);

} // namespace ravel
