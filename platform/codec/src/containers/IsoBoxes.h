#pragma once

// Boxes of ISO media files (MP4, MOV, HEIF): their headers read from bytes in
// memory or from a stream, and the numbers in them.

#include "ReadStream.h"

#include <cstdint>

namespace ravel {

// An ISO box header in bytes [at, end): its type and where its body starts
// and ends; false when it does not fit.
struct BoxHeader
{
    uint32_t type = 0;
    uint64_t body = 0;
    uint64_t end = 0;
};

constexpr uint32_t fourCc(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8
        | uint8_t(name[3]);
}

// A big-endian number of length bytes (at most 4).
uint32_t bigEndian(const unsigned char* bytes, int length);
bool boxAt(const unsigned char* bytes, uint64_t at, uint64_t end, BoxHeader* box);
// The header of the box at [at, end) of a stream, its offsets in the stream.
bool streamBoxAt(ReadStream* stream, int64_t at, int64_t end, BoxHeader* box);
// An ISO media file (MP4, MOV, 3GP, M4A): its first box is one a film starts with.
bool isIsoMedia(const unsigned char* head);
// a * b, or UINT64_MAX where that overflows.
uint64_t saturatedProduct(uint64_t a, uint64_t b);

} // namespace ravel
