/*
 * Copies decoder output into QByteArray planes the frame owns, so the caller's buffers can be
 * reused at once, and checks the sizes first. A frame that fails the checks keeps its width and
 * height but has no planes, and hasPicture reports false.
 */
#include "QTKVideoFrame.h"

#include <cstring>

namespace {
constexpr char kNeutralChroma = char(128);
}

QTKVideoFrame::QTKVideoFrame(int width, int height)
    : m_width(width)
    , m_height(height)
{
}

std::unique_ptr<QTKVideoFrame> QTKVideoFrame::fromPacked(const unsigned char* data, unsigned int width,
                                                         unsigned int height, unsigned int stride)
{
    std::unique_ptr<QTKVideoFrame> frame(new QTKVideoFrame(int(width), int(height)));
    // Each side must be 1 to 16384, and a row must hold at least four bytes per pixel and at most
    // 65536 bytes. The && order checks width before width * 4 is formed, and 16384 rows of 65536
    // bytes still fit in an int. A 1920 by 1080 frame with stride 7680 copies 8,294,400 bytes.
    const bool usable = data && width > 0 && height > 0 && width <= 16384 && height <= 16384
                        && stride >= width * 4 && stride <= 65536;
    if (!usable)
        return frame;
    frame->m_planes[0] = QByteArray(reinterpret_cast<const char*>(data), int(height * stride));
    frame->m_lineSizes[0] = int(stride);
    return frame;
}

std::unique_ptr<QTKVideoFrame> QTKVideoFrame::fromYuv420(unsigned char* const* planes, int width,
                                                         int height, const int* lineSizes)
{
    std::unique_ptr<QTKVideoFrame> frame(new QTKVideoFrame(width, height));
    if (!planes || !lineSizes || !planes[0] || !planes[1] || !planes[2])
        return frame;
    // Rounded up so odd widths keep their last column: width 1279 gives 640 chroma samples.
    const int chromaWidth = (width + 1) / 2;
    const bool usable = width > 0 && height > 0 && width <= 16384 && height <= 16384
                        && lineSizes[0] >= width && lineSizes[1] >= chromaWidth
                        && lineSizes[2] >= chromaWidth && lineSizes[0] <= 65536
                        && lineSizes[1] <= 65536 && lineSizes[2] <= 65536;
    if (!usable)
        return frame;

    // An odd height is padded: 719 rows become 720 luma rows and 360 chroma rows, and those 360
    // rows are read from each source chroma plane.
    const int paddedRows = frame->paddedHeight();
    const int chromaRows = paddedRows / 2;

    QByteArray luma(lineSizes[0] * paddedRows, Qt::Uninitialized);
    std::memcpy(luma.data(), planes[0], size_t(lineSizes[0]) * size_t(height));
    // Only for odd heights, the last source row is repeated once at the end.
    if (paddedRows != height)
        std::memcpy(luma.data() + lineSizes[0] * height, planes[0] + lineSizes[0] * (height - 1),
                    size_t(lineSizes[0]));
    frame->m_planes[0] = luma;
    frame->m_lineSizes[0] = lineSizes[0];

    for (int index = 1; index <= 2; ++index) {
        const int lineSize = lineSizes[index];
        QByteArray chroma(reinterpret_cast<const char*>(planes[index]), lineSize * chromaRows);
        // The right edge samples past the picture: keep those bytes neutral.
        for (int row = 0; row < chromaRows; ++row)
            std::memset(chroma.data() + row * lineSize + chromaWidth, kNeutralChroma,
                        size_t(lineSize - chromaWidth));
        frame->m_planes[index] = chroma;
        frame->m_lineSizes[index] = lineSize;
    }
    return frame;
}
