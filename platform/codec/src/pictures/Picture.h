#pragma once

// Decoded pictures as 32-bit BGRA rows, scaled from decoder frames, turned
// upright by an orientation pair, and written as BMP files in memory.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ravel {

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * 4 bytes a row, top row first

    bool isNull() const { return width <= 0 || height <= 0; }
};

// The largest side a decoded picture may have.
constexpr int kMaxPictureSide = 16384;
// The most pixels a decoder may make of one picture (a 256 MB BGRA picture);
// larger ones are decoded scaled where the decoder can, else refused.
constexpr int64_t kMaxPicturePixels = 64LL * 1024 * 1024;

// The most bytes a JPEG the worker writes of a picture of width x height
// (each at least 1, their product within kMaxPicturePixels) may take: its
// headers and tables, and 10 bytes for each pixel of its whole 16 x 16
// blocks, past what a baseline 4:2:0 coding at its quality can reach, byte
// stuffing included (a picture of noise takes some 2). -1 for other sides.
int64_t mostJpegBytes(int64_t width, int64_t height);

// Clockwise rotation (0, 90, 180, 270) then a left-right mirror.
Picture orient(const Picture& picture, int rotation, bool mirror);

// The size a picture of width x height shows after rotation.
inline bool swapsSides(int rotation)
{
    return rotation == 90 || rotation == 270;
}

// Copies a plane of width x height elements turned clockwise (0, 90, 180,
// 270) then mirrored left to right; target has the turned sides. Strides in bytes.
template <typename Element>
void turnPlane(const uint8_t* source, int sourceStride, int width, int height, int rotation, bool mirror,
               uint8_t* target, int targetStride)
{
    const int turnedWidth = swapsSides(rotation) ? height : width;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const Element*>(source + static_cast<ptrdiff_t>(y) * sourceStride);
        for (int x = 0; x < width; ++x) {
            int tx = x;
            int ty = y;
            switch (rotation) {
            case 90:
                tx = height - 1 - y;
                ty = x;
                break;
            case 180:
                tx = width - 1 - x;
                ty = height - 1 - y;
                break;
            case 270:
                tx = y;
                ty = width - 1 - x;
                break;
            default:
                break;
            }
            if (mirror)
                tx = turnedWidth - 1 - tx;
            reinterpret_cast<Element*>(target + static_cast<ptrdiff_t>(ty) * targetStride)[tx] = row[x];
        }
    }
}

inline void putLittleEndian16(unsigned char* at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

inline void putLittleEndian32(unsigned char* at, uint32_t value)
{
    putLittleEndian16(at, value & 0xffff);
    putLittleEndian16(at + 2, value >> 16);
}

// A BMP file's headers: the file's, then the picture's.
constexpr size_t kBmpHeaderSize = 14 + 40;

// A bottom-up 32-bit BMP file; malloc'd, freed with std::free.
unsigned char* encodeBmp(const Picture& picture, size_t* length = nullptr);
// A black one of width x height, for a decoder to write into row by row.
unsigned char* allocateBmp(int width, int height, size_t* length = nullptr);
// The length of a BMP file allocateBmp made, from its header.
size_t bmpLength(const unsigned char* bmp);
// True when length bytes are a BMP file as allocateBmp makes them, whole.
bool isWholeBmp(const unsigned char* bytes, size_t length);
// Row y (0 the top) of a BMP file allocateBmp made.
unsigned char* bmpRow(unsigned char* bmp, int y);

// The EXIF orientation (1 to 8) of a JPEG's bytes, 0 when it has none.
int exifOrientation(const uint8_t* bytes, size_t length);
// The size in the header of a PNG or JPEG picture; false for other bytes.
bool stillPictureSize(const uint8_t* bytes, size_t length, int* width, int* height);
// The orientation pair of an EXIF orientation.
void orientationPair(int exif, int* rotation, int* mirror);

} // namespace ravel
