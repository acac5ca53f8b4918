/*
 * Bridges Qt images and the codec library. Reading runs createDecryptStream, then openKeyedStream
 * (which detects a 24-byte key header, or otherwise applies the given key), then getStreamImage,
 * which opens a prober. Next comes getInfoImage, which prefers a cover or HEIC thumbnail and picks
 * the time and decode size. Last is getVideoInfoImage, whose decoded picture
 * QCodecPicture::loadFrame turns into a QImage that toArgb32 brings to ARGB32. createCryptStream
 * writes the key header that openKeyedStream reads, and imageToBmpStream builds a BMP file in
 * memory for the codec library. Functions that open a stream and do not return it release it
 * before returning.
 */
#include "QTKMediaInterface.h"

#include "QCodecPicture.h"
#include "TKVFPluginManager.h"
#include "ravel_codec.h"

#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>

#include <cstring>

namespace {

// A 14-byte file header plus a 108-byte version-4 info header puts the pixels at byte 122.
constexpr int kBmpFileHeaderSize = 14;
constexpr int kBmpInfoHeaderSize = 108;
constexpr int kBmpPixelOffset = kBmpFileHeaderSize + kBmpInfoHeaderSize;

// Writes little-endian at a byte offset; offset + 4 must lie within bytes.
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
// Layout: magic in bytes 0–7, version in 8–11, marker in 12–19, key in 20–23, all integers
// little-endian.
constexpr int kVersionOffset = 8;
constexpr int kMarkerOffset = 12;
constexpr int kKeyOffset = 20;

bool isKeyHeader(const QByteArray& head)
{
    // A short read leaves fewer than 24 bytes and fails the size test, so such a file is read as
    // plain. The version is left to openKeyedStream, which can then reject a header of another
    // version instead of reading it as data.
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
    // The sub-stream starts at byte 24, so the body's offset 0 is the first byte after the header,
    // and the key is set on the body alone. Releasing the base leaves the returned stream as the
    // caller's only handle.
    devcodec_stream_t* body = devcodec_stream_open_sub(base, kKeyHeaderSize);
    devcodec_stream_release(base);
    devcodec_stream_set_scramble_key(body, key);
    return body;
}

constexpr int kFrameFlags = 1;
constexpr int kGlobalFirst = 1;
constexpr int kGlobalSecond = 1;
const int32_t kGlobalValues[] = {0, 30};

devcodec_prober_t* toProber(void* prober)
{
    return static_cast<devcodec_prober_t*>(prober);
}

QImage* toArgb32(QImage* image)
{
    // Converts in place only when the format differs; null passes through.
    if (image && image->format() != QImage::Format_ARGB32)
        *image = image->convertToFormat(QImage::Format_ARGB32);
    return image;
}

// width x height shrunk to the picture's proportions, no side below a pixel;
// without sides to go by (none claimed, or 0) the box itself.
QSize thumbnailSize(int width, int height, int pictureWidth, int pictureHeight)
{
    // A side of 0 or less from the prober means the picture size is unknown, so the requested box
    // is used as it is.
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return QSize(width, height);
    // expandedTo lifts any side that fits to 0 up to 1.
    return QCodecPicture::fitted(width, height, static_cast<quint64>(pictureWidth), static_cast<quint64>(pictureHeight))
        .expandedTo(QSize(1, 1));
}

} // namespace

bool QTKMediaInterface::setMediaGlobalFunction(const tkMediaGlobalParam* param)
{
    // Global init runs before the path and values are set; the path goes in as UTF-8 only when
    // non-empty, and 2 is the count of kGlobalValues. The result is the plug-in manager's Init
    // alone.
    devcodec_global_init(kGlobalFirst, kGlobalSecond);
    if (param && !param->codecPath.isEmpty())
        devcodec_global_set_path(param->codecPath.toUtf8().constData());
    devcodec_global_set_values(kGlobalValues, 2);
    return TKVFPluginManager::GetInstance()->Init();
}

QImage* QTKMediaInterface::getMediaImage(const char* path, bool rawFrame, int width, int height, double position,
                                         quint32 key)
{
    if (!path)
        return nullptr;
    void* stream = createDecryptStream(path, key);
    QImage* image = getStreamImage(stream, rawFrame, width, height, position);
    // The stream is released here whether or not a picture came out.
    devcodec_stream_release(static_cast<devcodec_stream_t*>(stream));
    return image;
}

QImage* QTKMediaInterface::getStreamImage(void* stream, bool rawFrame, int width, int height, double position)
{
    if (!stream)
        return nullptr;
    QCodecPicture::ProberPtr prober = QCodecPicture::openProber(static_cast<devcodec_stream_t*>(stream));
    // The prober is owned by ProberPtr and lives only for this call.
    return prober ? getInfoImage(prober.get(), rawFrame, width, height, position) : nullptr;
}

QImage* QTKMediaInterface::getInfoImage(void* prober, bool rawFrame, int width, int height, double position)
{
    if (!prober)
        return nullptr;
    if (!rawFrame)
        QCodecPicture::selectHeicThumbnail(toProber(prober));
    // Read after the thumbnail choice: a HEIC thumbnail has proportions of its own.
    const int pictureWidth = devcodec_prober_width(toProber(prober));
    const int pictureHeight = devcodec_prober_height(toProber(prober));
    QCodecPicture::ProberPtr coverProber;
    if (!rawFrame) {
        // A cover that takeCover returns as an image is used directly. Otherwise a prober that
        // takeCover leaves in coverProber becomes the frame source instead of the main one.
        if (QImage* cover = QCodecPicture::takeCover(toProber(prober), QSize(width, height), &coverProber))
            return toArgb32(cover);
    }
    devcodec_prober_t* source = coverProber ? coverProber.get() : toProber(prober);
    // The source's duration scaled by position, truncated: 10,000,000 at 0.25 gives 2,500,000.
    const qint64 time = static_cast<qint64>(static_cast<double>(devcodec_prober_duration(source)) * position);
    // A raw frame, or a box with a side of 0 or less, decodes at 0 x 0.
    if (rawFrame || width <= 0 || height <= 0)
        return getVideoInfoImage(source, 0, 0, time);
    // A thumbnail is decoded at its own size, under a thumbnail's limits,
    // whatever sides the file claims: never at the picture's own size.
    const QSize size = thumbnailSize(width, height, pictureWidth, pictureHeight);
    return getVideoInfoImage(source, size.width(), size.height(), time);
}

QImage* QTKMediaInterface::getVideoImage(void* prober, int width, int height)
{
    if (!prober)
        return nullptr;
    // The current picture is requested as 32-bit BMP, which loadFrame turns into a QImage.
    return toArgb32(QCodecPicture::loadFrame(
        devcodec_prober_current_picture(toProber(prober), width, height, DEVCODEC_PICTURE_BMP32)));
}

QImage* QTKMediaInterface::getVideoInfoImage(void* prober, int width, int height, qint64 time)
{
    // A prober reporting no picture gives null before any decode.
    if (!prober || !devcodec_prober_has_picture(toProber(prober)))
        return nullptr;
    // A stream that cannot seek gives its first frame, whatever time was asked.
    if (!devcodec_prober_can_seek(toProber(prober)))
        time = 0;
    return toArgb32(
        QCodecPicture::loadFrame(devcodec_prober_decode_frame(toProber(prober), time, kFrameFlags, width, height, 0)));
}

qint64 QTKMediaInterface::getMediaRealDuration(const char* path, quint32 key)
{
    if (!path)
        return 0;
    auto* stream = static_cast<devcodec_stream_t*>(createDecryptStream(path, key));
    if (!stream)
        return 0;
    // Stays 0 when no prober opens.
    qint64 realDuration = 0;
    if (QCodecPicture::ProberPtr prober = QCodecPicture::openProber(stream)) {
        // Sound whose length its header states exactly needs no walk; a walk
        // cut at the library's reading bound falls back on the container.
        const qint64 stated = devcodec_prober_stated_duration(prober.get());
        // The media's own length, from its first packet's time (an MPEG-TS
        // clip starts wherever its recording's clock stood).
        qint64 first = INT64_MAX;
        qint64 end = 0;
        int packets = 0;
        int64_t presentation = 0;
        int64_t decoding = 0;
        int64_t duration = 0;
        // The walk runs only without a stated duration; packets counts every packet read,
        // including the ones skipped below.
        while (stated <= 0 && devcodec_prober_read_packet(prober.get(), &presentation, &decoding, &duration)) {
            ++packets;
            // The presentation time wins; the decoding time is used when presentation is unknown
            // (INT64_MIN), and a packet with neither is skipped.
            const int64_t time = presentation != INT64_MIN ? presentation : decoding;
            if (time == INT64_MIN)
                continue;
            // Sums that would pass 64 bits are no media's: such a packet counts for nothing.
            qint64 packetEnd = 0;
            // A negative duration counts as 0, so packetEnd is the time plus any positive
            // duration.
            if (__builtin_add_overflow(time, qMax<int64_t>(duration, 0), &packetEnd))
                continue;
            // Packets at 1,000,000 and 1,040,000, each lasting 40,000, give first 1,000,000 and
            // end 1,080,000, so the length is 80,000 wherever the clock started.
            first = qMin<qint64>(first, time);
            end = qMax<qint64>(end, packetEnd);
        }
        qint64 length = 0;
        // No timed packet, an overflowing difference or a negative one gives a length of 0.
        if (first == INT64_MAX || __builtin_sub_overflow(end, first, &length) || length < 0)
            length = 0;
        // Order: the stated duration, then for a cut walk the larger of the walk and the container
        // duration, else the walk's length, with a single packet giving 0.
        if (stated > 0)
            realDuration = stated;
        else if (devcodec_prober_packets_cut(prober.get()))
            realDuration = qMax<qint64>(length, devcodec_prober_duration(prober.get()));
        else
            realDuration = packets == 1 ? 0 : length;
    }
    devcodec_stream_release(stream);
    return realDuration;
}

void* QTKMediaInterface::createDecryptStream(const char* path, quint32 key)
{
    if (!path)
        return nullptr;
    devcodec_stream_t* stream = devcodec_stream_open_file(path, 0);
    // From here openKeyedStream owns the file stream, releasing it or returning it.
    return stream ? openKeyedStream(stream, key) : nullptr;
}

void* QTKMediaInterface::openKeyedStream(void* file, quint32 key, quint32* headerKey)
{
    auto* stream = static_cast<devcodec_stream_t*>(file);
    if (!stream)
        return nullptr;
    QByteArray head(kKeyHeaderSize, '\0');
    // The header is read from byte 0 whatever the stream's position.
    devcodec_stream_seek(stream, 0);
    const int64_t got = devcodec_stream_read(stream, head.data(), head.size());
    // A failed, negative read counts as 0 bytes.
    head.truncate(static_cast<int>(qMax<int64_t>(got, 0)));
    if (isKeyHeader(head)) {
        // An unknown version releases the stream and gives null instead of reading the header
        // bytes as media.
        if (qFromLittleEndian<quint32>(head.constData() + kVersionOffset) != kKeyHeaderVersion) {
            devcodec_stream_release(stream);
            return nullptr;
        }
        // The header's key wins; the key argument is not used for such a file.
        const quint32 fileKey = qFromLittleEndian<quint32>(head.constData() + kKeyOffset);
        if (headerKey)
            *headerKey = fileKey;
        return keyedBody(stream, fileKey);
    }
    // The header read moved the position, so it returns to 0 and the whole file, first 24 bytes
    // included, is read through key.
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
        // Without a header nothing is written yet, and every byte goes through key.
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
    // The header is written unscrambled at byte 0, before any key is set.
    devcodec_stream_seek(stream, 0);
    if (devcodec_stream_write(stream, head.constData(), head.size()) != head.size()) {
        // A short write releases the file stream and gives null.
        devcodec_stream_release(stream);
        return nullptr;
    }
    // Writes through the returned stream land after the header, scrambled with key.
    return keyedBody(stream, key);
}

void* QTKMediaInterface::imageToBmpStream(const QImage* image)
{
    if (!image || image->isNull())
        return nullptr;
    // The rows are copied as 32-bit straight alpha; shares the pixels when already so.
    const QImage argb = image->convertToFormat(QImage::Format_ARGB32);
    // 32-bit rows are always a multiple of 4 bytes, so they need no padding: a 3 x 2 image gives
    // 12-byte rows, 24 pixel bytes and a 146-byte file.
    const int rowBytes = argb.width() * 4;
    const int pixelBytes = rowBytes * argb.height();
    // Zero-filled, so the header fields not set below (resolution, palette counts, colour
    // endpoints, gamma) stay 0.
    QByteArray bmp(kBmpPixelOffset + pixelBytes, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // Offsets 2 and 10 are the file size and pixel offset; from 14 on come the info header's size,
    // width, height, planes, bit count, compression and image size.
    put32(bmp, 2, static_cast<quint32>(bmp.size()));
    put32(bmp, 10, kBmpPixelOffset);
    put32(bmp, 14, kBmpInfoHeaderSize);
    put32(bmp, 18, static_cast<quint32>(argb.width()));
    put32(bmp, 22, static_cast<quint32>(argb.height())); // positive: rows bottom-up
    put16(bmp, 26, 1);
    put16(bmp, 28, 32);
    put32(bmp, 30, 3); // bit fields
    put32(bmp, 34, static_cast<quint32>(pixelBytes));
    // These masks place red, green, blue and alpha as QImage stores an ARGB32 pixel (0xAARRGGBB
    // read little-endian), so rows copy byte for byte.
    put32(bmp, 54, 0x00FF0000);
    put32(bmp, 58, 0x0000FF00);
    put32(bmp, 62, 0x000000FF);
    put32(bmp, 66, 0xFF000000);
    // The info header's colour-space type field, 56 bytes into it.
    std::memcpy(bmp.data() + 70, "Win ", 4);
    for (int y = 0; y < argb.height(); ++y) {
        // Row y goes to slot height - 1 - y, so the image's top row ends up last.
        std::memcpy(bmp.data() + kBmpPixelOffset + rowBytes * (argb.height() - 1 - y), argb.constScanLine(y),
                    static_cast<size_t>(rowBytes));
    }
    return devcodec_stream_open_memory(bmp.constData(), bmp.size(), 1);
}
