#pragma once

#include "ravel_codec.h"

#include <QColor>
#include <QSize>
#include <QtGlobal>

#include <memory>

class QImage;

// The steps from a codec prober to a picture that the thumbnail makers of the
// stream manager and the media interface share.
namespace QCodecPicture {

struct ProberRelease
{
    void operator()(devcodec_prober_t* prober) const;
};
using ProberPtr = std::unique_ptr<devcodec_prober_t, ProberRelease>;

// A prober opened on stream (the prober keeps its own hold), null when the
// stream is no media the codec can read.
ProberPtr openProber(devcodec_stream_t* stream);

// The codec's frames are BMP files in memory; a new image of the frame, which
// goes back to the codec either way.
QImage* loadFrame(unsigned char* frame);

// Straight-alpha BGRA rows painted over an opaque background.
QImage overBackground(const uchar* pixels, int width, int height, int stride, const QColor& background);

// width x height shrunk to the picture's proportions.
QSize fitted(int width, int height, quint64 pictureWidth, quint64 pictureHeight);

// A HEIC file shows the picture its metadata names as the main one.
void selectHeicThumbnail(devcodec_prober_t* prober);

// A song's cover picture: when the prober reports no orientation the cover
// comes back as a new image fitted within size (see QBoundedImageReader); a
// turned cover gets a prober of its own in *coverProber, which takes the
// orientation over, to be decoded from there. Null when there is no cover or
// its bytes are no picture Qt reads within the bounds.
QImage* takeCover(devcodec_prober_t* prober, const QSize& size, ProberPtr* coverProber);

} // namespace QCodecPicture
