#pragma once

class QImage;

// Static media operations over the codec library.
class QTKMediaInterface
{
public:
    // A memory stream of the codec library (release with devcodec_stream_release)
    // over the image as a 32-bit bottom-up BMP file with a version-4 header;
    // null for a null image. The image is expected in a 32-bit format.
    static void* imageToBmpStream(const QImage* image);
};
