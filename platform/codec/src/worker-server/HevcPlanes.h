#pragma once

// A HEIF photo's coded picture decoded by libde265 into its 8-bit 4:2:0
// planes, turned and mirrored as it shows: what the decoder makes, without
// the colour conversions libheif puts between (it goes through RGB even for
// YCbCr asked).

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
    // False when the picture does not decode into such planes.
    bool decode(const HeifCodedPicture& coded);
    // The planes, valid while this lives.
    const PlanarPicture& picture() const { return m_picture; }

private:
    bool pushUnits(const HeifCodedPicture& coded);
    // The unit at bytes[at], after its length of lengthSize bytes; at moves past
    // it. False when it runs past the end or the decoder refuses it.
    bool pushUnit(const std::vector<unsigned char>& bytes, size_t& at, int lengthSize);
    void turn(const HeifGrid::Transform& transform);

    void* m_decoder = nullptr; // libde265's decoder context, an opaque pointer
    std::vector<uint8_t> m_turned[3];
    int m_sides[3][2] = {}; // each plane's width and height
    PlanarPicture m_picture;
};

} // namespace ravel
