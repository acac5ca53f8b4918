#include "QCodecPicture.h"

#include "QBoundedImageReader.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <limits>

namespace {

constexpr int kProberKind = -1;

} // namespace

namespace QCodecPicture {

void ProberRelease::operator()(devcodec_prober_t* prober) const
{
    devcodec_prober_close(prober);
    devcodec_prober_release(prober);
}

ProberPtr openProber(devcodec_stream_t* stream)
{
    ProberPtr prober(devcodec_prober_create(kProberKind));
    if (!prober || !devcodec_prober_open_stream(prober.get(), stream))
        return nullptr;
    return prober;
}

QImage* loadFrame(unsigned char* frame)
{
    if (!frame)
        return nullptr;
    const quint32 length = qFromLittleEndian<quint32>(frame + 2);
    auto* image = new QImage;
    if (!image->loadFromData(frame, static_cast<int>(length))) {
        delete image;
        image = nullptr;
    }
    devcodec_prober_free_frame(frame);
    return image;
}

QSize fitted(int width, int height, quint64 pictureWidth, quint64 pictureHeight)
{
    const quint64 w = static_cast<quint64>(width);
    const quint64 h = static_cast<quint64>(height);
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
        if (!ownRotation && !ownMirror)
            devcodec_prober_set_orientation(coverProber->get(), rotation, mirror);
    }
    devcodec_stream_release(coverStream);
    return nullptr;
}

} // namespace QCodecPicture
