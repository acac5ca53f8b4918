#pragma once

// libheif reads a ReadStream through HeifInput, which keeps its own position
// and its own hold on the stream.

#include "ReadStream.h"

#include <cstdint>

struct heif_context;
struct heif_image_handle;

namespace ravel {

// A libheif context over a HEIF stream; libheif reads through it lazily, so
// it keeps the stream and its position for the context's whole life.
class HeifInput
{
public:
    explicit HeifInput(ReadStream* stream);
    ~HeifInput();
    HeifInput(const HeifInput&) = delete;
    HeifInput& operator=(const HeifInput&) = delete;

    // False when the stream is no HEIF file libheif can read.
    bool open();
    heif_context* context() const { return m_context; }
    // True when the picture item may be decoded: its whole derivation (grids,
    // grids of grids, 'iden' and 'iovl' items, alpha planes; cycles refused)
    // walked in the file before anything is decoded, its decodes at most 256,
    // their pictures at their coded sizes within the pixel cap, and the
    // pictures derivations make within it too.
    bool decodable(heif_image_handle* handle, uint32_t item);

    StreamPtr stream;
    int64_t position = 0;

private:
    heif_context* m_context = nullptr;
};

} // namespace ravel
