#include "QTKMediaInterface.h"

#include "ravel_codec.h"

#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int kBmpFileHeaderSize = 14;
constexpr int kBmpInfoHeaderSize = 108;
constexpr int kBmpPixelOffset = kBmpFileHeaderSize + kBmpInfoHeaderSize;

void put32(QByteArray& bytes, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

void put16(QByteArray& bytes, int offset, quint16 value)
{
    qToLittleEndian<quint16>(value, bytes.data() + offset);
}

} // namespace

void* QTKMediaInterface::imageToBmpStream(const QImage* image)
{
    if (!image || image->isNull())
        return nullptr;
    const int rowBytes = image->width() * 4;
    const int pixelBytes = rowBytes * image->height();
    QByteArray bmp(kBmpPixelOffset + pixelBytes, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(bmp, 2, static_cast<quint32>(bmp.size()));
    put32(bmp, 10, kBmpPixelOffset);
    put32(bmp, 14, kBmpInfoHeaderSize);
    put32(bmp, 18, static_cast<quint32>(image->width()));
    put32(bmp, 22, static_cast<quint32>(image->height())); // positive: rows bottom-up
    put16(bmp, 26, 1);
    put16(bmp, 28, 32);
    put32(bmp, 30, 3); // bit fields
    put32(bmp, 34, static_cast<quint32>(pixelBytes));
    put32(bmp, 54, 0x00FF0000);
    put32(bmp, 58, 0x0000FF00);
    put32(bmp, 62, 0x000000FF);
    put32(bmp, 66, 0xFF000000);
    std::memcpy(bmp.data() + 70, "Win ", 4);
    for (int y = 0; y < image->height(); ++y) {
        std::memcpy(bmp.data() + kBmpPixelOffset + rowBytes * (image->height() - 1 - y), image->constScanLine(y),
                    static_cast<size_t>(rowBytes));
    }
    return devcodec_stream_open_memory(bmp.constData(), bmp.size(), 1);
}
