#include "QTKMediaInterface.h"

#include "ravel_codec.h"

#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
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

// The key header of media files written with a key: magic, version, marker, key.
constexpr int kKeyHeaderSize = 24;
constexpr char kKeyHeaderMagic[] = "ENCPFILE";
constexpr int kKeyHeaderMagicSize = 8;
constexpr quint32 kKeyHeaderVersion = 1;
constexpr quint64 kKeyHeaderMarker = 0x9238C89B6E833BA2ULL;
constexpr int kVersionOffset = 8;
constexpr int kMarkerOffset = 12;
constexpr int kKeyOffset = 20;

bool isKeyHeader(const QByteArray& head)
{
    return head.size() == kKeyHeaderSize && head.startsWith(QByteArray(kKeyHeaderMagic, kKeyHeaderMagicSize))
        && qFromLittleEndian<quint64>(head.constData() + kMarkerOffset) == kKeyHeaderMarker;
}

// Every byte of a fresh key lies between 10 and 255, so a key is never 0.
quint32 makeRandomKey()
{
    quint32 key = 0;
    for (int i = 0; i < 4; ++i)
        key = key << 8 | QRandomGenerator::system()->bounded(10u, 256u);
    return key;
}

// The stream from the key header on, read and written through key; the base is given up.
devcodec_stream_t* keyedBody(devcodec_stream_t* base, quint32 key)
{
    devcodec_stream_t* body = devcodec_stream_open_sub(base, kKeyHeaderSize);
    devcodec_stream_release(base);
    devcodec_stream_set_scramble_key(body, key);
    return body;
}

} // namespace

void* QTKMediaInterface::createDecryptStream(const char* path, quint32 key)
{
    if (!path)
        return nullptr;
    devcodec_stream_t* stream = devcodec_stream_open_file(path, 0);
    if (!stream)
        return nullptr;
    QByteArray head(kKeyHeaderSize, '\0');
    const int64_t got = devcodec_stream_read(stream, head.data(), head.size());
    head.truncate(static_cast<int>(qMax<int64_t>(got, 0)));
    if (isKeyHeader(head)) {
        if (qFromLittleEndian<quint32>(head.constData() + kVersionOffset) != kKeyHeaderVersion) {
            devcodec_stream_release(stream);
            return nullptr;
        }
        return keyedBody(stream, qFromLittleEndian<quint32>(head.constData() + kKeyOffset));
    }
    devcodec_stream_seek(stream, 0);
    devcodec_stream_set_scramble_key(stream, key);
    return stream;
}

void* QTKMediaInterface::createCryptStream(const char* path, quint32 key, bool withHeader)
{
    if (!path)
        return nullptr;
    devcodec_stream_t* stream = devcodec_stream_create_file(path, 0);
    if (!stream)
        return nullptr;
    if (!withHeader) {
        devcodec_stream_set_scramble_key(stream, key);
        return stream;
    }
    if (key == 0)
        key = makeRandomKey();
    QByteArray head(kKeyHeaderSize, '\0');
    std::memcpy(head.data(), kKeyHeaderMagic, kKeyHeaderMagicSize);
    put32(head, kVersionOffset, kKeyHeaderVersion);
    qToLittleEndian<quint64>(kKeyHeaderMarker, head.data() + kMarkerOffset);
    put32(head, kKeyOffset, key);
    devcodec_stream_seek(stream, 0);
    if (devcodec_stream_write(stream, head.constData(), head.size()) != head.size()) {
        devcodec_stream_release(stream);
        return nullptr;
    }
    return keyedBody(stream, key);
}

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
