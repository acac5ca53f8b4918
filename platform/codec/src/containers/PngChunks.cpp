#include "PngChunks.h"

#include "IsoBoxes.h"
#include "Picture.h"

#include <cstring>

namespace ravel {

namespace {

// Bytes a pixel takes decoded, by the header's bit depth and colour type.
int64_t pixelBytes(int depth, int colourType)
{
    const int samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // Decoders widen what is below a byte a sample, and give a palette's RGBA.
    return colourType == 3 ? 4 : samples * (depth > 8 ? 2 : 1);
}

constexpr int64_t kMaxPngChunks = 100000;

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

} // namespace

int64_t pngPixelBytes(const unsigned char* head, size_t length)
{
    // The signature, then IHDR's length, type, width and height, depth and colour type.
    if (!head || length < 8 + 8 + 10 || std::memcmp(head, kSignature, 8) != 0)
        return 0;
    return pixelBytes(head[24], head[25]);
}

bool pngWithinBounds(ReadStream* stream)
{
    unsigned char head[8] = {};
    if (!stream || stream->readAt(0, head, sizeof(head)) != sizeof(head) || std::memcmp(head, kSignature, 8) != 0)
        return true;
    const int64_t size = stream->size();
    int64_t texts = 0;
    for (int64_t at = 8, chunks = 0; size < 0 || at + 12 <= size; ++chunks) {
        // A picture's data in chunks of 8 KB: 100,000 of them are 800 MB.
        if (chunks == kMaxPngChunks)
            return false;
        unsigned char chunk[8 + 13] = {};
        if (stream->readAt(at, chunk, sizeof(chunk)) < 8)
            return true;
        const int64_t length = bigEndian(chunk, 4);
        const uint32_t type = bigEndian(chunk + 4, 4);
        if (type == fourCc("IHDR") && length >= 13) {
            const int64_t pixels = int64_t(bigEndian(chunk + 8, 4)) * bigEndian(chunk + 12, 4);
            if (pixels * pixelBytes(chunk[16], chunk[17]) > kMaxPicturePixels * 4)
                return false;
        }
        if (type == fourCc("iCCP") || type == fourCc("zTXt") || type == fourCc("iTXt"))
            texts += length;
        if (texts > kMaxPngTextBytes)
            return false;
        if (type == fourCc("IEND"))
            return true;
        at += 12 + length;
    }
    return true;
}

} // namespace ravel
