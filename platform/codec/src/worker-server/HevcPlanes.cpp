/*
 * Decodes a HEIF photo's HEVC picture, or its grid of tiles, into 8-bit 4:2:0 planes through
 * libde265. decode feeds the hvcC parameter sets and then the picture's length-prefixed units to a
 * decoder, and points m_picture at the decoder's own planes. decodeGrid allocates owned planes for
 * the whole picture, decodes each tile in a separate HevcPlanes and copies its planes into place.
 * Either path then applies the item's transforms, and each transform moves the planes into owned
 * buffers. decode refuses an instance that already holds a decoder.
 */
#include "HevcPlanes.h"

#include "IsoBoxes.h"
#include "Picture.h"

#include <libde265/de265.h>

#include <algorithm>
#include <cstring>

namespace ravel {

namespace {

// In an 'hvcC' body: the chroma format and bit depths, then the unit arrays.
constexpr size_t kChromaFormatAt = 16;
// Byte 16 holds the chroma format in its low two bits; bytes 17 and 18 hold the luma and chroma
// bit depths minus 8; byte 22 holds the count of unit arrays.
constexpr size_t kArraysAt = 22;
// Before each unit of the parameter sets, its length.
constexpr int kSetLengthSize = 2;

} // namespace

HevcPlanes::~HevcPlanes()
{
    if (m_decoder)
        de265_free_decoder(m_decoder);
}

bool HevcPlanes::holds8Bit420(const HeifCodedPicture& coded)
{
    const std::vector<unsigned char>& c = coded.configuration;
    // The size check makes byte 22 present; format 1 with both depth fields 0 means 8-bit 4:2:0.
    return c.size() > kArraysAt && (c[kChromaFormatAt] & 3) == 1 && (c[kChromaFormatAt + 1] & 7) == 0
        && (c[kChromaFormatAt + 2] & 7) == 0;
}

bool HevcPlanes::pushUnit(const std::vector<unsigned char>& bytes, size_t& at, int lengthSize)
{
    const size_t size = size_t(lengthSize);
    // Written as subtractions so that neither bound can overflow. With 10 bytes, at 6 and a 4-byte
    // length, only a length of 0 passes.
    if (size > bytes.size() - at || bigEndian(&bytes[at], lengthSize) > bytes.size() - at - size)
        return false;
    const uint32_t length = bigEndian(&bytes[at], lengthSize);
    if (!de265_isOK(de265_push_NAL(m_decoder, &bytes[at + size], int(length), 0, nullptr)))
        return false;
    at += size + length;
    return true;
}

bool HevcPlanes::pushUnits(const HeifCodedPicture& coded)
{
    const std::vector<unsigned char>& c = coded.configuration;
    // Each array is one type byte, a two-byte unit count, then its units, each after a two-byte
    // length; the first array starts at byte 23.
    size_t at = kArraysAt + 1;
    for (int array = 0; array < c[kArraysAt]; ++array) {
        // The type and count bytes must both be inside the body.
        if (at + 3 > c.size())
            return false;
        const uint32_t units = bigEndian(&c[at + 1], 2);
        at += 3;
        for (uint32_t unit = 0; unit < units; ++unit) {
            if (!pushUnit(c, at, kSetLengthSize))
                return false;
        }
    }
    // The loop needs each unit to end exactly at the data's end; a unit that would run past it
    // fails pushUnit.
    for (size_t unit = 0; unit < coded.data.size();) {
        if (!pushUnit(coded.data, unit, coded.lengthSize))
            return false;
    }
    // Flushing marks the end of input, so the decoder gives out the last picture instead of
    // waiting.
    return de265_isOK(de265_flush_data(m_decoder));
}

bool HevcPlanes::decode(const HeifCodedPicture& coded)
{
    if (m_decoder || !holds8Bit420(coded))
        return false;
    m_decoder = de265_new_decoder();
    if (!m_decoder || !pushUnits(coded))
        return false;
    const de265_image* image = nullptr;
    int more = 1;
    // Waiting for input is no error here; decoding stops at the first picture or when the decoder
    // has no more work.
    while (more && !image) {
        const de265_error error = de265_decode(m_decoder, &more);
        if (!de265_isOK(error) && error != DE265_ERROR_WAITING_FOR_INPUT_DATA)
            return false;
        image = de265_get_next_picture(m_decoder);
    }
    if (!image || de265_get_chroma_format(image) != de265_chroma_420)
        return false;
    // Without a colour box of its own, libheif converts the picture with the
    // colours its stream names, as its decoder read them.
    HeifNamedColours stream;
    stream.named = true;
    stream.matrix = de265_get_image_matrix_coefficients(image);
    stream.fullRange = de265_get_image_full_range_flag(image) != 0;
    // Set before returning false, so a caller can tell a photo to convert another way from one
    // that failed to decode.
    m_otherColours = !coded.colours.named && !stream.jfif();
    if (m_otherColours)
        return false;
    for (int c = 0; c < 3; ++c) {
        m_sides[c][0] = de265_get_image_width(image, c);
        m_sides[c][1] = de265_get_image_height(image, c);
        // These planes belong to the decoder and stay valid only while m_decoder lives.
        m_picture.planes[c] = de265_get_image_plane(image, c, &m_picture.strides[c]);
        if (!m_picture.planes[c] || de265_get_bits_per_pixel(image, c) != 8 || m_sides[c][0] <= 0 || m_sides[c][1] <= 0)
            return false;
    }
    m_picture.width = m_sides[0][0];
    m_picture.height = m_sides[0][1];
    for (const HeifGrid::Transform& transform : coded.transforms)
        turn(transform);
    return true;
}

bool HevcPlanes::takesGrid(const HeifGrid& grid)
{
    // Every tile's chroma starts on a sample of the whole picture's, and shows.
    if (grid.tileWidth <= 0 || grid.tileHeight <= 0 || grid.tileWidth % 2 || grid.tileHeight % 2
        || int64_t(grid.tileWidth) * (grid.columns - 1) >= grid.width
        || int64_t(grid.tileHeight) * (grid.rows - 1) >= grid.height)
        return false;
    for (int index = 0; index < grid.rows * grid.columns; ++index) {
        HeifCodedPicture coded;
        // Each tile's header is checked before any tile is decoded.
        if (!grid.codedTile(index, 0, false, &coded) || !coded.colours.jfif() || !holds8Bit420(coded))
            return false;
    }
    return true;
}

bool HevcPlanes::decodeGrid(const HeifGrid& grid, uint64_t maxTileBytes)
{
    // The pixel bound is checked before the planes are allocated.
    if (m_decoder || grid.width <= 0 || grid.height <= 0 || int64_t(grid.width) * grid.height > kMaxPicturePixels)
        return false;
    m_picture.width = grid.width;
    m_picture.height = grid.height;
    for (int c = 0; c < 3; ++c) {
        // Chroma sides round up: a width of 4031 gives 2016.
        m_sides[c][0] = c ? (grid.width + 1) / 2 : grid.width;
        m_sides[c][1] = c ? (grid.height + 1) / 2 : grid.height;
        m_owned[c].assign(size_t(m_sides[c][0]) * size_t(m_sides[c][1]), 0);
        m_picture.planes[c] = m_owned[c].data();
        m_picture.strides[c] = m_sides[c][0];
    }
    for (int index = 0; index < grid.rows * grid.columns; ++index) {
        HeifCodedPicture coded;
        // Each tile gets its own decoder, freed at the end of the iteration once place has copied
        // its planes.
        HevcPlanes tile;
        if (!grid.codedTile(index, maxTileBytes, true, &coded) || !tile.decode(coded)
            || !place(grid, index, tile.picture())) {
            // The failing tile's colour verdict is passed up.
            m_otherColours = tile.m_otherColours;
            return false;
        }
    }
    for (const HeifGrid::Transform& transform : grid.transforms)
        turn(transform);
    return true;
}

bool HevcPlanes::place(const HeifGrid& grid, int index, const PlanarPicture& tile)
{
    if (!grid.tileFits(index, tile.width, tile.height))
        return false;
    const int left = grid.tileLeft(index);
    const int top = grid.tileTop(index);
    for (int c = 0; c < 3; ++c) {
        // Tile origins are even, so halving them lands on whole chroma samples: luma 512 gives
        // chroma 256.
        const int scale = c ? 2 : 1;
        const int x = left / scale;
        const int y = top / scale;
        // Edge tiles are clipped to the plane: a 512-wide tile at 3584 in a 4032-wide picture
        // copies 448 columns.
        const int width = std::min(tile.width / scale, m_sides[c][0] - x);
        const int height = std::min(tile.height / scale, m_sides[c][1] - y);
        for (int row = 0; row < height; ++row)
            std::memcpy(m_owned[c].data() + size_t(y + row) * size_t(m_sides[c][0]) + size_t(x),
                        tile.planes[c] + ptrdiff_t(row) * tile.strides[c], size_t(width));
    }
    return true;
}

void HevcPlanes::turn(const HeifGrid::Transform& transform)
{
    // A turn counter-clockwise; a mirror by its axis, 0 top to bottom (as
    // libheif takes it), else left to right: turnPlane's clockwise turn, then
    // its mirror left to right.
    int clockwise = transform.mirror ? 0 : (360 - transform.value) % 360;
    const bool mirror = transform.mirror;
    if (transform.mirror && transform.value == 0)
        clockwise = 180;
    for (int c = 0; c < 3; ++c) {
        const int width = m_sides[c][0];
        const int height = m_sides[c][1];
        const int turnedWidth = swapsSides(clockwise) ? height : width;
        // After the swap, the planes live in m_owned, and the old buffer is freed when turned goes
        // out of scope.
        std::vector<uint8_t> turned(size_t(width) * size_t(height));
        turnPlane<uint8_t>(m_picture.planes[c], m_picture.strides[c], width, height, clockwise, mirror, turned.data(),
                           turnedWidth);
        m_owned[c].swap(turned);
        m_picture.planes[c] = m_owned[c].data();
        m_picture.strides[c] = turnedWidth;
        m_sides[c][0] = turnedWidth;
        // A 90 or 270 turn swaps each plane's sides, and the picture's size follows luma's.
        m_sides[c][1] = swapsSides(clockwise) ? width : height;
    }
    m_picture.width = m_sides[0][0];
    m_picture.height = m_sides[0][1];
}

} // namespace ravel
