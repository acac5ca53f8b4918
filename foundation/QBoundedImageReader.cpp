#include "QBoundedImageReader.h"

#include <QImageReader>

#include <cmath>

namespace {

QImage readWithin(QImageReader& reader, const QSize& size)
{
    const QSize full = reader.size();
    if (full.isEmpty())
        return QImage();
    QSize wanted = full;
    if (!size.isEmpty() && (full.width() > size.width() || full.height() > size.height()))
        wanted = full.scaled(size, Qt::KeepAspectRatio);
    const qreal pixels = qreal(wanted.width()) * wanted.height();
    if (pixels > QBoundedImageReader::kMaxPixels)
        wanted = (QSizeF(wanted) * std::sqrt(QBoundedImageReader::kMaxPixels / pixels)).toSize();
    // Only JPEG decodes scaled; other formats, PNG among them, decode whole
    // before they scale.
    if (qint64(full.width()) * full.height() > QBoundedImageReader::kMaxPixels && reader.format() != "jpeg")
        return QImage();
    if (wanted != full)
        reader.setScaledSize(wanted.expandedTo(QSize(1, 1)));
    return reader.read();
}

} // namespace

QImage QBoundedImageReader::read(QIODevice* device, const QSize& size)
{
    QImageReader reader(device);
    return readWithin(reader, size);
}

QImage QBoundedImageReader::read(const QString& path, const QSize& size)
{
    QImageReader reader(path);
    return readWithin(reader, size);
}
