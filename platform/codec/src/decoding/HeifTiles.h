#pragma once

// A HEIF grid picture decoded a tile at a time: each tile decoded and turned
// by the grid's transforms straight into the output, so that no full-size
// picture is made beside it.

#include "HeifTree.h"
#include "Picture.h"

namespace ravel {

// The picture, after its transforms, averaged down to width x height.
Picture decodeGridScaled(const HeifGrid& grid, int width, int height);

// The picture at its own size as a BMP file (see allocateBmp), turned by its
// transforms, then rotated clockwise by rotation and mirrored left to right.
unsigned char* decodeGridBmp(const HeifGrid& grid, int rotation, bool mirror);

// The picture's size after its transforms.
void gridShownSize(const HeifGrid& grid, int* width, int* height);

} // namespace ravel
