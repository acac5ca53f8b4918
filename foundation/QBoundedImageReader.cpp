#include "QBoundedImageReader.h"

#include <QFile>
#include <QImageReader>

#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return readFileName(QFile::encodeName(path), size);
}

QImage QBoundedImageReader::readFileName(const QByteArray& fileName, const QSize& size)
{
    // Non-blocking, so that a FIFO is refused rather than waited on.
    const int descriptor = ::open(fileName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return QImage();
    struct stat info {};
    QFile file;
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)
        || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return QImage();
    }
    // The bytes decide the format, never the name: a huge PNG named .jpg is no JPEG.
    QImageReader reader(&file);
    return readWithin(reader, size);
}
