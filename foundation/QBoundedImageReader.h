#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// Reads pictures from files nobody vouches for (attachments, backup files)
// within a pixel bound: the header's size decides before anything is decoded,
// so a small file declaring a huge picture costs no more than a small one.
class QBoundedImageReader
{
public:
    // The most pixels a picture is decoded with (a 256 MB ARGB picture).
    static constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;

    // The picture fitted within size (never enlarged; its own size when size is
    // empty) and within kMaxPixels. A larger picture is decoded scaled where
    // its format can (JPEG); otherwise, or when unreadable, a null image.
    static QImage read(QIODevice* device, const QSize& size = QSize());
    // A file is read only when it is a regular one: a link, a FIFO or a device
    // is refused before anything is read.
    static QImage read(const QString& path, const QSize& size = QSize());
    // The same for a name as the file system holds it, which need not be
    // UTF-8 (a QString cannot carry such a name).
    static QImage readFileName(const QByteArray& fileName, const QSize& size = QSize());
    // A file read once (an export's pictures): the same, but the picture is not
    // kept among those decoded for later.
    static QImage readOnce(const QString& path, const QSize& size);

private:
    static QImage readFile(const QByteArray& fileName, const QSize& size, bool keep);
};
