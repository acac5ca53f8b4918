#include "QBoundedImageReader.h"

#include "QSvgReferences.h"

#include <QFile>
#include <QImageReader>

#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where a JPEG's frame header lies: after its EXIF and profile segments.
constexpr qint64 kJpegHeadBytes = 1024 * 1024;

// An SVG names files its renderer would read; a compressed one hides them.
bool drawsOnlyItsOwn(QImageReader& reader)
{
    if (reader.format() == "svgz")
        return false;
    return reader.format() != "svg" || QSvgReferences::selfContained(reader.device());
}

// A progressive JPEG decodes scaled only after every coefficient of its
// full size is held: two bytes a sample. True when its frame header, among
// the first segments, says so.
bool progressiveJpeg(QIODevice* device)
{
    const QByteArray head = device ? device->peek(kJpegHeadBytes) : QByteArray();
    const auto byte = [&head](int at) { return at < head.size() ? uchar(head.at(at)) : 0; };
    for (int at = 2; at + 4 <= head.size() && byte(at) == 0xFF;) {
        const int marker = byte(at + 1);
        if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE)
            return true;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return false;
        at += 2 + (byte(at + 2) << 8 | byte(at + 3));
    }
    return false;
}

QImage readWithin(QImageReader& reader, const QSize& size)
{
    // Before its size: an SVG's renderer loads what it names as it reads the document.
    if (!drawsOnlyItsOwn(reader))
        return QImage();
    const bool jpeg = reader.format() == "jpeg";
    const bool progressive = jpeg && progressiveJpeg(reader.device());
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
    // before they scale, at their own depth (a 16-bit PNG takes 8 bytes a pixel).
    const qint64 pixelBytes = qMax(4, QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel() / 8);
    if (qint64(full.width()) * full.height() * pixelBytes > QBoundedImageReader::kMaxPixels * 4
        && (!jpeg || progressive))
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
