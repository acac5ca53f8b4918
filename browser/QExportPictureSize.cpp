/*
 * Reads a picture's width and height from its header using positioned reads, so the file offset
 * never moves. sizeOf picks the format from the first 32 bytes. JPEG needs a walk over its
 * segments through further reads. The other formats are read straight from those 32 bytes.
 */
#include "QExportPictureSize.h"

#include <cstring>
#include <unistd.h>

namespace {

// A JPEG's segments before its frame header (EXIF, colour profiles, tables):
// a file with more is taken as one whose size is not known.
constexpr int kJpegSegments = 64;
// Enough bytes for every field read below: the furthest, the VP8X height, ends at byte 30.
constexpr int kHead = 32;

unsigned be16(const unsigned char* bytes) { return unsigned(bytes[0]) << 8 | bytes[1]; }
unsigned le16(const unsigned char* bytes) { return unsigned(bytes[1]) << 8 | bytes[0]; }
unsigned be32(const unsigned char* bytes) { return be16(bytes) << 16 | be16(bytes + 2); }
unsigned le24(const unsigned char* bytes) { return unsigned(bytes[2]) << 16 | le16(bytes); }

bool readAt(int fd, off_t offset, unsigned char* bytes, size_t size)
{
    return ::pread(fd, bytes, size, offset) == static_cast<ssize_t>(size);
}

// The frame header's size, walking the segments from the start.
QSize jpegSize(int fd)
{
    off_t offset = 2;
    for (int segment = 0; segment < kJpegSegments; ++segment) {
        unsigned char marker[9];
        if (!readAt(fd, offset, marker, 4) || marker[0] != 0xFF)
            return QSize();
        const unsigned type = marker[1];
        // The length counts its own two bytes, so a segment at offset 2 with length 16 moves the
        // walk to 2 + 2 + 16 = 20.
        const unsigned length = be16(marker + 2);
        // Start of frame, all but the tables and colour codes that share the range.
        if (type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC) {
            if (!readAt(fd, offset + 4, marker, 5))
                return QSize();
            // After the four marker bytes the frame header gives one precision byte, then height
            // and width, so height comes before width.
            return QSize(int(be16(marker + 3)), int(be16(marker + 1)));
        }
        if (length < 2)
            return QSize();
        offset += 2 + off_t(length);
    }
    return QSize();
}

QSize webpSize(const unsigned char* head)
{
    if (std::memcmp(head + 12, "VP8 ", 4) == 0)
        return QSize(int(le16(head + 26) & 0x3FFF), int(le16(head + 28) & 0x3FFF));
    if (std::memcmp(head + 12, "VP8L", 4) == 0 && head[20] == 0x2F) {
        // The 32 bits after the signature byte hold width - 1 and height - 1 as 14-bit fields; a
        // field value of 99 gives 100.
        const unsigned bits = unsigned(head[21]) | unsigned(head[22]) << 8 | unsigned(head[23]) << 16
            | unsigned(head[24]) << 24;
        return QSize(int((bits & 0x3FFF) + 1), int(((bits >> 14) & 0x3FFF) + 1));
    }
    if (std::memcmp(head + 12, "VP8X", 4) == 0)
        return QSize(int(le24(head + 24) + 1), int(le24(head + 27) + 1));
    return QSize();
}

QSize sizeOf(int fd)
{
    unsigned char head[kHead];
    if (!readAt(fd, 0, head, sizeof(head)))
        return QSize();
    if (head[0] == 0xFF && head[1] == 0xD8)
        return jpegSize(fd);
    if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0)
        return QSize(int(be32(head + 16)), int(be32(head + 20)));
    if (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)
        return QSize(int(le16(head + 6)), int(le16(head + 8)));
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
        return webpSize(head);
    return QSize();
}

} // namespace

QSize QExportPictureSize::of(int file)
{
    const QSize size = sizeOf(file);
    // A header that declares a zero width or height is reported as unknown, the same as an
    // unrecognised file.
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}
