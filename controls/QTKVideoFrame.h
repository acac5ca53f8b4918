#pragma once

#include <QByteArray>
#include <memory>

// One decoded frame copied off the decoder's buffers, waiting to be uploaded:
// packed B, G, R, A pixels in plane 0, or YUV 4:2:0 in planes 0 to 2.
class QTKVideoFrame
{
public:
    // A null data pointer, or sizes that cannot describe a picture, give a
    // frame without planes, which clears the view.
    static std::unique_ptr<QTKVideoFrame> fromPacked(const unsigned char* data, unsigned int width,
                                                     unsigned int height, unsigned int stride);
    // The luma plane is padded to an even number of rows by repeating the last
    // one; chroma bytes past the picture's right edge become neutral (128).
    static std::unique_ptr<QTKVideoFrame> fromYuv420(unsigned char* const* planes, int width,
                                                     int height, const int* lineSizes);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Rows held by the luma plane: the height rounded up to even.
    int paddedHeight() const { return (m_height + 1) & ~1; }
    bool hasPicture() const { return !m_planes[0].isNull(); }
    const QByteArray& plane(int index) const { return m_planes[index]; }
    int lineSize(int index) const { return m_lineSizes[index]; }

private:
    QTKVideoFrame(int width, int height);

    int m_width = 0;
    int m_height = 0;
    QByteArray m_planes[3];
    int m_lineSizes[3] = {0, 0, 0};
};
