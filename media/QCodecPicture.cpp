/*
 * Turns a codec prober's output into QImages. The codec's frames arrive as in-memory BMP files.
 * loadFrame first tries adoptFrame, which rewrites a plain 32-bit frame in place and hands the
 * buffer to the image; otherwise Qt decodes a copy and the frame is freed at once. Probers live in
 * ProberPtr. openProber, selectHeicThumbnail and takeCover decide what a prober decodes, and
 * fitted and overBackground shape the result for display.
 */
#include "QCodecPicture.h"

#include "QBoundedImageReader.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int kProberKind = -1;
constexpr quint32 kBmpHeaderBytes = 14 + 40;
constexpr qint32 kMaxFrameSide = 16384;

void freeFrame(void* frame)
{
    devcodec_prober_free_frame(static_cast<unsigned char*>(frame));
}

// A frame as the library writes it (bottom-up rows of 32 bits, uncompressed)
// becomes the picture where it lies, rows turned top-down in place: a
// full-size photo is never held twice. Null for any other layout.
QImage* adoptFrame(unsigned char* frame)
{
    const quint32 length = qFromLittleEndian<quint32>(frame + 2);
    const qint32 width = qFromLittleEndian<qint32>(frame + 18);
    const qint32 height = qFromLittleEndian<qint32>(frame + 22);
    // Accepted only when the BMP header says 'BM', the pixels follow the 54 header bytes, the info
    // header is 40 bytes, and the frame has 32 bits and no compression. Each side must be
    // 1..16384, and the file size must match exactly: a 2x3 frame needs 54 + 2*3*4 = 78. A
    // mismatch returns before the buffer is touched, so loadFrame can still decode the frame.
    if (frame[0] != 'B' || frame[1] != 'M' || qFromLittleEndian<quint32>(frame + 10) != kBmpHeaderBytes
        || qFromLittleEndian<quint32>(frame + 14) != 40 || qFromLittleEndian<quint16>(frame + 28) != 32
        || qFromLittleEndian<quint32>(frame + 30) != 0 || width <= 0 || height <= 0 || width > kMaxFrameSide
        || height > kMaxFrameSide || length != kBmpHeaderBytes + quint64(width) * quint64(height) * 4)
        return nullptr;
    // QImage wants its rows 4-byte aligned: they move back over the header's last 2 bytes.
    unsigned char* pixels = frame + kBmpHeaderBytes - 2;
    // A misaligned buffer also leaves the frame untouched for that fallback.
    if (reinterpret_cast<quintptr>(pixels) % 4 != 0)
        return nullptr;
    const size_t rowBytes = size_t(width) * 4;
    // memmove, because the source and destination overlap by 2 bytes.
    std::memmove(pixels, frame + kBmpHeaderBytes, rowBytes * size_t(height));
    std::vector<unsigned char> spare(rowBytes);
    // Swaps row y with row height-1-y. With an odd height the middle row stays: a height of 3
    // swaps only rows 0 and 2.
    for (qint32 y = 0; y < height / 2; ++y) {
        unsigned char* upper = pixels + rowBytes * size_t(y);
        unsigned char* lower = pixels + rowBytes * size_t(height - 1 - y);
        std::memcpy(spare.data(), upper, rowBytes);
        std::memcpy(upper, lower, rowBytes);
        std::memcpy(lower, spare.data(), rowBytes);
    }
    // A sticker's transparency is kept, for the view to paint over its own
    // background; a frame whose alpha bytes are all equal is opaque, as a BMP
    // of 32 bits without an alpha mask reads.
    const size_t bytes = rowBytes * size_t(height);
    bool translucent = false;
    // Compares each pixel's fourth byte with the first pixel's; a one-pixel frame counts as
    // opaque.
    for (size_t at = 7; at < bytes && !translucent; at += 4)
        translucent = pixels[at] != pixels[3];
    if (translucent)
        return new QImage(pixels, width, height, static_cast<int>(rowBytes), QImage::Format_ARGB32, freeFrame, frame);
    for (size_t at = 3; at < bytes; at += 4)
        pixels[at] = 0xff;
    return new QImage(pixels, width, height, static_cast<int>(rowBytes), QImage::Format_RGB32, freeFrame, frame);
}

} // namespace

namespace QCodecPicture {

void ProberRelease::operator()(devcodec_prober_t* prober) const
{
    // unique_ptr calls this only for a non-null prober.
    devcodec_prober_close(prober);
    devcodec_prober_release(prober);
}

ProberPtr openProber(devcodec_stream_t* stream)
{
    ProberPtr prober(devcodec_prober_create(kProberKind));
    // On failure the created prober is closed and released as the ProberPtr goes out of scope.
    if (!prober || !devcodec_prober_open_stream(prober.get(), stream))
        return nullptr;
    return prober;
}

QImage* loadFrame(unsigned char* frame)
{
    if (!frame)
        return nullptr;
    if (QImage* adopted = adoptFrame(frame))
        return adopted;
    const quint32 length = qFromLittleEndian<quint32>(frame + 2);
    auto* image = new QImage;
    // The header's size field bounds how many bytes Qt reads.
    if (!image->loadFromData(frame, static_cast<int>(length))) {
        delete image;
        image = nullptr;
    }
    devcodec_prober_free_frame(frame);
    return image;
}

QImage overBackground(const uchar* pixels, int width, int height, int stride, const QColor& background)
{
    QImage shown(width, height, QImage::Format_RGB32);
    // rgb() drops the colour's alpha, so the base is opaque. The wrapped pixels are not copied and
    // are drawn with source-over blending.
    shown.fill(background.rgb());
    QPainter painter(&shown);
    painter.drawImage(0, 0, QImage(pixels, width, height, stride, QImage::Format_ARGB32));
    return shown;
}

QSize fitted(int width, int height, quint64 pictureWidth, quint64 pictureHeight)
{
    const quint64 w = static_cast<quint64>(width);
    const quint64 h = static_cast<quint64>(height);
    // Aspect ratios are compared by cross-multiplying in 64 bits, with no division. For a 200x100
    // box and a 400x100 picture, 40000 <= 20000 fails, giving 200 x 200*100/400 = 200x50.
    if (h * pictureWidth <= w * pictureHeight)
        return QSize(static_cast<int>(h * pictureWidth / pictureHeight), height);
    return QSize(width, static_cast<int>(w * pictureHeight / pictureWidth));
}

void selectHeicThumbnail(devcodec_prober_t* prober)
{
    if (qstrcmp(devcodec_prober_format_name(prober), "HEIC") != 0)
        return;
    const devcodec_metadata_t* entry = devcodec_prober_metadata(prober, "thumbnail_index");
    if (!entry)
        return;
    bool number = false;
    const int index = QByteArray(reinterpret_cast<const char*>(devcodec_metadata_bytes(entry)),
                                 static_cast<int>(devcodec_metadata_length(entry)))
                          .toInt(&number);
    if (number && index > 0)
        devcodec_prober_select_image(prober, index - 1);
}

QImage* takeCover(devcodec_prober_t* prober, const QSize& size, ProberPtr* coverProber)
{
    const devcodec_metadata_t* cover = devcodec_prober_metadata(prober, "cover_image");
    if (!cover)
        return nullptr;
    int rotation = 0;
    int mirror = 0;
    devcodec_prober_get_orientation(prober, &rotation, &mirror);
    const unsigned char* bytes = devcodec_metadata_bytes(cover);
    const int64_t length = devcodec_metadata_length(cover);
    if (!rotation && !mirror) {
        if (length > std::numeric_limits<int>::max())
            return nullptr;
        // fromRawData wraps the prober's metadata bytes without copying them.
        QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<int>(length));
        QBuffer buffer(&data);
        const QImage image = QBoundedImageReader::read(&buffer, size);
        return image.isNull() ? nullptr : new QImage(image);
    }
    // The cover is decoded itself so that the orientation turns it.
    devcodec_stream_t* coverStream = devcodec_stream_open_memory(bytes, length, 1);
    *coverProber = openProber(coverStream);
    if (*coverProber) {
        int ownRotation = 0;
        int ownMirror = 0;
        devcodec_prober_get_orientation(coverProber->get(), &ownRotation, &ownMirror);
        // A cover with an orientation of its own keeps it; otherwise it takes the container's
        // orientation.
        if (!ownRotation && !ownMirror)
            devcodec_prober_set_orientation(coverProber->get(), rotation, mirror);
    }
    // This path always returns null. The caller decodes through *coverProber, which stays null if
    // the cover could not be opened.
    devcodec_stream_release(coverStream);
    return nullptr;
}

} // namespace QCodecPicture
