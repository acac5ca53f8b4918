#pragma once

// What the codec library's prober says of a written media file.

#include "ravel_codec.h"

#include <QImage>
#include <QString>
#include <QtEndian>

// The codec id that leaves a track out of a conversion.
constexpr quint32 kNone = 0xFFFFFFFFu;

struct MediaProbe
{
    QString format;
    unsigned video = 0;
    unsigned audio = 0;
    int width = 0;
    int height = 0;
    qint64 duration = 0;
};

// An empty probe when path is no media file.
inline MediaProbe probe(const QString& path)
{
    MediaProbe result;
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    if (devcodec_prober_open_file(prober, path.toUtf8().constData())) {
        result.format = QString::fromUtf8(devcodec_prober_format_name(prober));
        result.video = devcodec_prober_video_codec(prober);
        result.audio = devcodec_prober_audio_codec(prober);
        result.width = devcodec_prober_width(prober);
        result.height = devcodec_prober_height(prober);
        result.duration = devcodec_prober_duration(prober);
    }
    devcodec_prober_release(prober);
    return result;
}

// The picture of a frame the prober handed out (a BMP in memory), which it frees.
// Mean difference of two same-sized pictures per colour channel, 0 to 255;
// 255 for pictures of different sizes.
inline double pictureDifference(const QImage& a, const QImage& b)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    if (left.size() != right.size() || left.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x)
            sum += qAbs(qRed(p[x]) - qRed(q[x])) + qAbs(qGreen(p[x]) - qGreen(q[x])) + qAbs(qBlue(p[x]) - qBlue(q[x]));
    }
    return sum / (3.0 * left.width() * left.height());
}

inline QImage proberFrameImage(unsigned char* frame)
{
    QImage image;
    if (frame)
        image.loadFromData(frame, static_cast<int>(qFromLittleEndian<quint32>(frame + 2)));
    devcodec_prober_free_frame(frame);
    return image;
}
