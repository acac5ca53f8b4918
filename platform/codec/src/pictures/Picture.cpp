/*
 * Builds and reads the pictures the codec passes around. orient turns a top-row-first BGRA Picture
 * through turnPlane. allocateBmp and encodeBmp write a Picture as a bottom-up 32-bit BMP with a
 * 54-byte header, and bmpRow, bmpLength and isWholeBmp read back the header fields allocateBmp
 * set. walkJpegHead steps through a JPEG's segments up to its first scan; exifOrientation and
 * jpegSize visit those segments, and stillPictureSize checks a PNG IHDR before trying the JPEG
 * path. orientationPair maps an EXIF value to the rotation and mirror that orient and the player
 * take.
 */
#include "Picture.h"

#include <cstdlib>
#include <cstring>

namespace ravel {

Picture orient(const Picture& picture, int rotation, bool mirror)
{
    // Brings any rotation into 0 to 359: -90 becomes ((-90 % 360) + 360) % 360 = 270, and 450
    // becomes 90. Any other value than 0, 90, 180 or 270 reaches turnPlane's default case and is
    // copied unturned.
    rotation = ((rotation % 360) + 360) % 360;
    // With no turn and no mirror, or an empty picture, the input is returned as it is.
    if ((rotation == 0 && !mirror) || picture.isNull())
        return picture;
    Picture result;
    // A 90 or 270 turn swaps the sides, so a 4 x 3 picture comes out 3 x 4; the pixel count, and
    // so the byte count, stays the same.
    result.width = swapsSides(rotation) ? picture.height : picture.width;
    result.height = swapsSides(rotation) ? picture.width : picture.height;
    result.pixels.resize(picture.pixels.size());
    // Each pixel moves as one 32-bit element, and both strides are packed rows of width * 4 bytes.
    turnPlane<uint32_t>(picture.pixels.data(), picture.width * 4, picture.width, picture.height, rotation, mirror,
                        result.pixels.data(), result.width * 4);
    return result;
}

unsigned char* allocateBmp(int width, int height, size_t* length)
{
    // The sides are bounded before any arithmetic. At most 16384 x 16384 x 4 bytes plus the
    // header, which still fits the 32-bit size fields.
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return nullptr;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t total = kBmpHeaderSize + rowBytes * height;
    // calloc zeroes the pixels, so rows a decoder never writes stay black with zero alpha. The
    // caller owns the block and frees it with std::free.
    auto* bmp = static_cast<unsigned char*>(std::calloc(total, 1));
    if (!bmp)
        return nullptr;
    // File header: "BM", the whole length at 2 and the pixel offset at 10. Then the 40-byte info
    // header: width, a positive height (rows stored bottom-up), one plane, 32 bits a pixel and the
    // pixel byte count at 34. The zeroed fields leave compression off.
    bmp[0] = 'B';
    bmp[1] = 'M';
    putLittleEndian32(bmp + 2, static_cast<uint32_t>(total));
    putLittleEndian32(bmp + 10, kBmpHeaderSize);
    putLittleEndian32(bmp + 14, 40);
    putLittleEndian32(bmp + 18, static_cast<uint32_t>(width));
    putLittleEndian32(bmp + 22, static_cast<uint32_t>(height));
    putLittleEndian16(bmp + 26, 1);
    putLittleEndian16(bmp + 28, 32);
    putLittleEndian32(bmp + 34, static_cast<uint32_t>(rowBytes * height));
    // length may be null; the caller can read the size later through bmpLength.
    if (length)
        *length = total;
    return bmp;
}

namespace {

uint32_t littleEndian32(const unsigned char* at)
{
    // Little-endian, the BMP and WAV byte order, whatever the host's order is.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

} // namespace

size_t bmpLength(const unsigned char* bmp)
{
    // Reads back the file-size field at offset 2, so the bytes must hold at least that much of the
    // header.
    return littleEndian32(bmp + 2);
}

int64_t mostJpegBytes(int64_t width, int64_t height)
{
    constexpr int64_t kHeadBytes = 64 * 1024;
    constexpr int64_t kBytesPerPixel = 10;
    constexpr int64_t kBlockSide = 16;
    // height > kMaxPicturePixels / width checks the product without multiplying, so width * height
    // cannot overflow.
    if (width <= 0 || height <= 0 || width > kMaxPicturePixels || height > kMaxPicturePixels / width)
        return -1;
    // The sides are rounded up to whole 16 x 16 blocks. For 1920 x 1080 that is 120 x 68 = 8160
    // blocks, and the result is 65536 + 8160 x 256 x 10 = 20,955,136 bytes.
    const int64_t blocks = ((width + kBlockSide - 1) / kBlockSide) * ((height + kBlockSide - 1) / kBlockSide);
    return kHeadBytes + blocks * kBlockSide * kBlockSide * kBytesPerPixel;
}

bool isWholeBmp(const unsigned char* bytes, size_t length)
{
    // The length is checked before any header byte is read, so short input is never read past its
    // end.
    if (length < kBmpHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const uint32_t width = littleEndian32(bytes + 18);
    const uint32_t height = littleEndian32(bytes + 22);
    // Only the exact layout allocateBmp writes passes. Planes 1 and 32 bits are read together as
    // one 32-bit word at 26 (1 | 32 << 16), and the length must match both the header field and 54
    // + width * 4 * height.
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide
        && littleEndian32(bytes + 10) == kBmpHeaderSize && littleEndian32(bytes + 14) == 40
        && littleEndian32(bytes + 26) == (1u | 32u << 16) && bmpLength(bytes) == length
        && length == kBmpHeaderSize + size_t(width) * 4 * height;
}

unsigned char* bmpRow(unsigned char* bmp, int y)
{
    const uint32_t width = littleEndian32(bmp + 18);
    const uint32_t height = littleEndian32(bmp + 22);
    // Rows are stored bottom-up. In a picture 10 rows high, y = 0 is stored row 9 and y = 9 is
    // stored row 0. y must lie in 0 to height - 1.
    return bmp + kBmpHeaderSize + static_cast<size_t>(width) * 4 * (height - 1 - static_cast<uint32_t>(y));
}

unsigned char* encodeBmp(const Picture& picture, size_t* length)
{
    if (picture.isNull())
        return nullptr;
    unsigned char* bmp = allocateBmp(picture.width, picture.height, length);
    const size_t rowBytes = static_cast<size_t>(picture.width) * 4;
    // A failed allocation leaves bmp null, which skips the copy and is returned.
    for (int y = 0; bmp && y < picture.height; ++y)
        std::memcpy(bmpRow(bmp, y), picture.pixels.data() + rowBytes * y, rowBytes);
    return bmp;
}

namespace {

uint32_t readTiff(const uint8_t* at, int bytes, bool bigEndian)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(at[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return value;
}

// Only the first IFD the header points at is read, "II" little-endian or "MM" big-endian. Its
// 12-byte entries are scanned for tag 0x0112, whose short value is the first two bytes of the
// value field at entry offset 8.
int tiffOrientation(const uint8_t* tiff, size_t length)
{
    if (length < 8 || !((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M')))
        return 0;
    const bool bigEndian = tiff[0] == 'M';
    const uint32_t ifd = readTiff(tiff + 4, 4, bigEndian);
    // The IFD must leave room for its 2-byte entry count, and each entry is checked whole before
    // it is read.
    if (ifd > length - 2)
        return 0;
    const uint32_t entries = readTiff(tiff + ifd, 2, bigEndian);
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t entry = ifd + 2 + static_cast<size_t>(i) * 12;
        if (entry + 12 > length)
            return 0;
        if (readTiff(tiff + entry, 2, bigEndian) == 0x0112) {
            const uint32_t value = readTiff(tiff + entry + 8, 2, bigEndian);
            // Values outside 1 to 8 count as no orientation.
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
        }
    }
    return 0;
}

} // namespace

namespace {

// Calls visit(marker, body, bodyLength) for each segment of a JPEG's head up to
// its first scan, until visit returns true.
template <typename Visit>
void walkJpegHead(const uint8_t* bytes, size_t length, Visit visit)
{
    // A JPEG starts with FF D8. Each segment after that is FF, a marker, then a big-endian length
    // that counts itself but not the two marker bytes.
    if (!bytes || length < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return;
    size_t at = 2;
    while (at + 4 <= length && bytes[at] == 0xff) {
        const uint8_t marker = bytes[at + 1];
        const size_t segment = (static_cast<size_t>(bytes[at + 2]) << 8) | bytes[at + 3];
        // The walk stops at the start of scan (DA), where coded data follows, or at a length too
        // short for itself or running past the buffer.
        if (marker == 0xda || segment < 2 || at + 2 + segment > length)
            return;
        // The body skips the 2 length bytes, so bodyLength is segment - 2.
        if (visit(marker, bytes + at + 4, segment - 2))
            return;
        at += 2 + segment;
    }
}

} // namespace

int exifOrientation(const uint8_t* bytes, size_t length)
{
    int orientation = 0;
    walkJpegHead(bytes, length, [&orientation](uint8_t marker, const uint8_t* body, size_t bodyLength) {
        // Only an APP1 (E1) segment that begins "Exif" and two zero bytes holds EXIF, with the
        // TIFF data right after those six bytes. The first such segment ends the walk, whatever
        // orientation it yields.
        if (marker != 0xe1 || bodyLength < 6 || std::memcmp(body, "Exif\0\0", 6) != 0)
            return false;
        orientation = tiffOrientation(body + 6, bodyLength - 6);
        return true;
    });
    return orientation;
}

namespace {

bool jpegSize(const uint8_t* bytes, size_t length, int* width, int* height)
{
    bool found = false;
    walkJpegHead(bytes, length, [&](uint8_t marker, const uint8_t* body, size_t bodyLength) {
        // Start of frame: every C0 to CF but the tables C4, C8 and CC.
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        // A frame header's body is the precision byte, then height and width as big-endian 16-bit
        // values, hence the 5 bytes.
        if (!frame || bodyLength < 5)
            return false;
        *height = (body[1] << 8) | body[2];
        *width = (body[3] << 8) | body[4];
        // The first frame header always ends the walk. A zero side gives false, though *width and
        // *height have already been written.
        found = *width > 0 && *height > 0;
        return true;
    });
    return found;
}

} // namespace

bool stillPictureSize(const uint8_t* bytes, size_t length, int* width, int* height)
{
    static const uint8_t kPngHead[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Matches the 8-byte PNG signature, then the first chunk's length 13 and type IHDR. Width and
    // height follow big-endian at 16 and 20.
    if (length >= 24 && std::memcmp(bytes, kPngHead, sizeof(kPngHead)) == 0) {
        const uint32_t pngWidth = readTiff(bytes + 16, 4, true);
        const uint32_t pngHeight = readTiff(bytes + 20, 4, true);
        // Sides that do not fit an int are refused rather than wrapped.
        if (pngWidth == 0 || pngHeight == 0 || pngWidth > INT32_MAX || pngHeight > INT32_MAX)
            return false;
        *width = static_cast<int>(pngWidth);
        *height = static_cast<int>(pngHeight);
        return true;
    }
    // Any other bytes go to the JPEG walk, which yields false when they are not a JPEG either.
    return jpegSize(bytes, length, width, height);
}

void orientationPair(int exif, int* rotation, int* mirror)
{
    // EXIF 1 to 8: upright, mirrored, 180, 180 mirrored, then the transposes.
    static const int kRotation[9] = {0, 0, 0, 180, 180, 90, 90, 270, 270};
    static const int kMirror[9] = {0, 0, 1, 0, 1, 1, 0, 1, 0};
    // Index 0 serves every value outside 1 to 8: upright and unmirrored. EXIF 6 gives rotation 90
    // without a mirror, and 5 gives 90 mirrored, applied as the rotation then the mirror.
    const int index = exif >= 1 && exif <= 8 ? exif : 0;
    *rotation = kRotation[index];
    *mirror = kMirror[index];
}

} // namespace ravel
