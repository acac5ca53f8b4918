#pragma once

#include "ReadStream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ravel {

// True when decoding the HEIF item of the stream stays within the picture
// bounds, its whole derivation walked in the file before anything is decoded
// (grids, grids of grids, 'iden' and 'iovl' items, alpha planes; a cycle is
// refused): at most 256 decodes, their pictures at their coded sizes within
// the pixel cap, and the pictures derivations make within it too.
bool heifDerivationDecodable(ReadStream* stream, uint32_t item);

// True when the stream's 'meta' box is within what the walk above reads
// (its size, its items, each coded item's parameter sets): checked before
// libheif reads the file, which it does whole, whatever it declares.
bool heifMetaAcceptable(ReadStream* stream);

class HeifTree;
struct HeifCodedPicture;

// The colours a picture's 'nclx' colour box names, or its stream's parameter sets.
struct HeifNamedColours
{
    bool named = false; // false where no such box applies
    int matrix = 2;     // its matrix coefficients; 2 is unspecified
    bool fullRange = false;

    // True when they are JFIF's YCbCr, as libheif converts them: BT.601's
    // matrix (or BT.470's, the same, or none) over the full range, or none named.
    bool jfif() const { return !named || (fullRange && (matrix == 2 || matrix == 5 || matrix == 6)); }
};

// A grid picture taken apart, so that it can be decoded a tile at a time
// instead of into one full-size picture: each tile becomes a HEIF file of its
// own with the tile's stream and colour, which libheif decodes and converts
// as it does inside the grid.
class HeifGrid
{
public:
    // A rotation counter-clockwise in degrees, or a mirror by its 'imir'
    // axis field, in the order the picture applies them.
    struct Transform
    {
        bool mirror;
        int value;
    };

    HeifGrid();
    ~HeifGrid();
    HeifGrid(const HeifGrid&) = delete;
    HeifGrid& operator=(const HeifGrid&) = delete;

    // False unless the item is a grid of coded tiles of one size, each in one
    // extent of the file and neither turned, mirrored nor cropped of its own,
    // covering its output, and not cropped.
    bool open(ReadStream* stream, uint32_t item);
    // The tile at index, row by row, as a HEIF file.
    bool tileFile(int index, std::vector<unsigned char>* file) const;
    // Where the tile at index takes its place in the output: at the sum of
    // the 'ispe' sides before it, as libheif places it.
    int tileLeft(int index) const { return index % columns * tileWidth; }
    int tileTop(int index) const { return index / columns * tileHeight; }
    // True when the tile at index, decoded to width x height, covers of the
    // output exactly the place its 'ispe' gives it. libheif pastes a tile's
    // whole picture there, clipped to the output only: one that falls short
    // leaves pixels no tile sets (what its memory held), one that reaches on
    // lies under its neighbour, which of its threads pastes last deciding.
    bool tileFits(int index, int width, int height) const;
    // The tile at index as a coded picture: its parameter sets and colours,
    // and its data of at most maxBytes where withData; false where it has no 'hvcC'.
    bool codedTile(int index, uint64_t maxBytes, bool withData, HeifCodedPicture* picture) const;

    // The item's turns and mirrors, in the order it applies them; false
    // where it is cropped, or turned or mirrored twice (libheif refuses it).
    static bool transformsOf(const HeifTree& tree, uint32_t item, std::vector<Transform>* transforms);

    int rows = 0;
    int columns = 0;
    int width = 0; // the grid's output before its transforms
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::vector<Transform> transforms;

private:
    std::unique_ptr<HeifTree> m_tree;
    uint32_t m_item = 0;
};

// A picture coded as one HEVC stream of its own, as a decoder takes it: the
// 'hvcC' box's body (its parameter sets) and the item's data, whose units each
// begin with their length in lengthSize bytes. libheif converts it with the
// colours its own 'nclx' box names, else with those its stream names.
struct HeifCodedPicture
{
    std::vector<unsigned char> configuration;
    std::vector<unsigned char> data;
    int lengthSize = 4;
    HeifNamedColours colours;
    std::vector<HeifGrid::Transform> transforms;
};

// False unless the item is such a picture in one extent of the file, of at
// most maxBytes, with no planes of its own (alpha) and not cropped.
bool readHeifCodedPicture(ReadStream* stream, uint32_t item, uint64_t maxBytes, HeifCodedPicture* picture);

} // namespace ravel
