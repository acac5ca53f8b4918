/*
 * Decodes ISO box headers, from bytes in memory or from a stream, and provides overflow-safe
 * arithmetic for bounds checks. streamBoxAt reads at most 16 header bytes, lets boxAt decode them
 * from offset 0, then moves the resulting offsets into stream positions.
 */
#include "IsoBoxes.h"

#include <algorithm>

namespace ravel {

// Folds bytes most significant first: {0x01,0x02} gives 0x0102.
uint32_t bigEndian(const unsigned char* bytes, int length)
{
    uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value = value << 8 | bytes[i];
    return value;
}

bool boxAt(const unsigned char* bytes, uint64_t at, uint64_t end, BoxHeader* box)
{
    if (end < at || end - at < 8)
        return false;
    uint64_t size = bigEndian(bytes + at, 4);
    box->type = bigEndian(bytes + at + 4, 4);
    box->body = at + 8;
    // A size of 1 means a 64-bit size follows the type, so the body starts 16 bytes in.
    if (size == 1) {
        if (end - at < 16)
            return false;
        size = uint64_t(bigEndian(bytes + at + 8, 4)) << 32 | bigEndian(bytes + at + 12, 4);
        box->body = at + 16;
    } else if (size == 0) {
        // A size of 0 means the box runs to end.
        size = end - at;
    }
    box->end = at + size;
    // Refuses a size smaller than its own header (size 4 with an 8-byte header) or one that
    // overruns end.
    return size >= box->body - at && size <= end - at;
}

bool isIsoMedia(const unsigned char* head)
{
    const uint32_t type = bigEndian(head + 4, 4);
    for (const uint32_t top : {fourCc("ftyp"), fourCc("moov"), fourCc("mdat"), fourCc("wide"), fourCc("free"),
                               fourCc("skip"), fourCc("pnot"), fourCc("styp"), fourCc("moof"), fourCc("sidx")}) {
        if (type == top)
            return true;
    }
    return false;
}

bool streamBoxAt(ReadStream* stream, int64_t at, int64_t end, BoxHeader* box)
{
    unsigned char head[16] = {};
    if (end - at < 8 || stream->readAt(at, head, std::min<int64_t>(sizeof(head), end - at)) < 8
        || !boxAt(head, 0, static_cast<uint64_t>(end - at), box))
        return false;
    box->body += static_cast<uint64_t>(at);
    box->end += static_cast<uint64_t>(at);
    return true;
}

uint64_t saturatedProduct(uint64_t a, uint64_t b)
{
    // b != 0 keeps the division defined; a zero b gives 0.
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

} // namespace ravel
