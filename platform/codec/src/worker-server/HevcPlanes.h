#pragma once

// A HEIF photo's coded picture, or its grid of coded tiles, decoded by
// libde265 into its 8-bit 4:2:0 planes, turned and mirrored as it shows: what
// the decoder makes, without the colour conversions libheif puts between (it
// goes through RGB even for YCbCr asked).

#include "HeifTree.h"
#include "PlanarJpeg.h"

#include <cstdint>
#include <vector>

namespace ravel {

class HevcPlanes
{
public:
    HevcPlanes() = default;
    ~HevcPlanes();
    HevcPlanes(const HevcPlanes&) = delete;
    HevcPlanes& operator=(const HevcPlanes&) = delete;

    // True when the coded picture's parameter sets say 8-bit 4:2:0.
    static bool holds8Bit420(const HeifCodedPicture& coded);
    // False when the picture does not decode into such planes, or when it is
    // converted in other colours than JFIF's (see otherColours).
    bool decode(const HeifCodedPicture& coded);
    // True when the grid's tiles all say 8-bit 4:2:0 and none names other
    // colours than JFIF's in a box of its own (as the photo's own check:
    // BT.601's matrix over the full range, or none named), of even sides,
    // each within the grid's output.
    static bool takesGrid(const HeifGrid& grid);
    // Each tile, of at most maxTileBytes, decoded into its place in the
    // whole picture; false when a tile's planes do not cover exactly its
    // place (HeifGrid::tileFits), or are converted in other colours.
    bool decodeGrid(const HeifGrid& grid, uint64_t maxTileBytes);
    // True after a decode stopped at a picture without a colour box whose
    // stream names other colours than JFIF's: libheif converts it so, and
    // its planes are not the JPEG's.
    bool otherColours() const { return m_otherColours; }
    // The planes, valid while this lives.
    const PlanarPicture& picture() const { return m_picture; }

private:
    bool pushUnits(const HeifCodedPicture& coded);
    // The unit at bytes[at], after its length of lengthSize bytes; at moves past
    // it. False when it runs past the end or the decoder refuses it.
    bool pushUnit(const std::vector<unsigned char>& bytes, size_t& at, int lengthSize);
    // The tile's planes copied into the whole picture's where they show.
    bool place(const HeifGrid& grid, int index, const PlanarPicture& tile);
    void turn(const HeifGrid::Transform& transform);

    void* m_decoder = nullptr; // libde265's decoder context, an opaque pointer
    std::vector<uint8_t> m_owned[3]; // the planes where the decoder's are not shown as they are
    int m_sides[3][2] = {}; // each plane's width and height
    PlanarPicture m_picture;
    bool m_otherColours = false;
};

} // namespace ravel
