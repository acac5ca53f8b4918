#pragma once

// The input an item-selecting open reads: the item-th image of a HEIF file,
// handed on as a PNG picture in memory, or any other file as it is, whose
// item-th picture stream the conversion then takes.

#include "ReadStream.h"

namespace ravel {

struct ItemSource
{
    StreamPtr stream;
    int streamItem = -1; // the picture stream to take; -1 the only one
};

// A null stream when the HEIF file has no item-th image or it cannot be decoded.
ItemSource openItem(ReadStream* file, int item);

} // namespace ravel
