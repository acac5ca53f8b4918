#pragma once

#include <QtGlobal>

class QImage;

// Static media operations over the codec library. Streams returned belong to
// the caller (devcodec_stream_release).
class QTKMediaInterface
{
public:
    // A read stream on path (UTF-8). A file that starts with a key header
    // gives the rest of the file read through the header's key (null for a
    // header of an unknown version); any other file is read through key
    // (0 leaves its bytes as they are).
    static void* createDecryptStream(const char* path, quint32 key);
    // A new file at path to write. With a header, it starts with a key header
    // (a fresh random key when key is 0) and the stream returned writes the
    // rest through that key; without, the file is written through key.
    static void* createCryptStream(const char* path, quint32 key, bool withHeader);

    // A memory stream of the codec library (release with devcodec_stream_release)
    // over the image as a 32-bit bottom-up BMP file with a version-4 header;
    // null for a null image. The image is expected in a 32-bit format.
    static void* imageToBmpStream(const QImage* image);
};
