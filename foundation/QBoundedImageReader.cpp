#include "QBoundedImageReader.h"

#include "RegularFile.h"
#include "ravel_codec.h"

#include <QCache>
#include <QFile>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most encoded bytes taken from a device: far more than any picture an
// attachment or a cover carries.
constexpr qint64 kMaxEncodedBytes = 256LL * 1024 * 1024;
constexpr qint64 kCopyChunk = 1024 * 1024;
// Pictures kept decoded, in KB: a list full of avatars many times over.
constexpr int kKeptKilobytes = 64 * 1024;

void releaseDecoded(void* decoded) { devcodec_image_release(static_cast<devcodec_image_t*>(decoded)); }

// Decoded in a media worker: no plug-in of Qt's (SVG among them) reads an
// untrusted byte in the program, and a file that hangs, crashes or exhausts
// the worker is only a picture that cannot be read.
QImage decodeInWorker(int descriptor, const QSize& size)
{
    const QSize asked = size.isEmpty() ? QSize(0, 0) : size;
    devcodec_image_t* decoded
        = devcodec_image_decode(descriptor, asked.width(), asked.height(), QBoundedImageReader::kMaxPixels);
    if (!decoded)
        return QImage();
    const QImage::Format format = devcodec_image_format(decoded) == DEVCODEC_IMAGE_ARGB32_PREMULTIPLIED
                                      ? QImage::Format_ARGB32_Premultiplied
                                      : QImage::Format_RGB32;
    return QImage(devcodec_image_bits(decoded), devcodec_image_width(decoded), devcodec_image_height(decoded),
                  devcodec_image_stride(decoded), format, releaseDecoded, decoded);
}

// The device's bytes from where it stands, at most kMaxEncodedBytes, in a
// file of memory the worker can be given; -1 when they do not fit.
int copyToMemory(QIODevice* device)
{
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly))
        return -1;
    const int descriptor = memfd_create("parlowe-picture", MFD_CLOEXEC);
    if (descriptor < 0)
        return -1;
    QFile memory;
    bool copied = memory.open(descriptor, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    qint64 total = 0;
    while (copied) {
        const QByteArray chunk = device->read(kCopyChunk);
        total += chunk.size();
        if (chunk.isEmpty() || total > kMaxEncodedBytes) {
            copied = chunk.isEmpty() && total <= kMaxEncodedBytes;
            break;
        }
        copied = memory.write(chunk) == chunk.size();
    }
    memory.close();
    if (!copied) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Pictures decoded from files, by the file (its device, inode, size and
// change time) and the size asked: a list repaints its avatars often, and
// each decode costs a worker's process.
class DecodedFiles
{
public:
    static QByteArray key(const struct stat& info, const QSize& size)
    {
        return QByteArray::number(quint64(info.st_dev)) + ' ' + QByteArray::number(quint64(info.st_ino)) + ' '
               + QByteArray::number(qint64(info.st_size)) + ' ' + QByteArray::number(qint64(info.st_mtim.tv_sec))
               + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ' ' + QByteArray::number(size.width())
               + 'x' + QByteArray::number(size.height());
    }

    QImage find(const QByteArray& key)
    {
        const QMutexLocker lock(&m_mutex);
        const QImage* kept = m_kept.object(key);
        return kept ? *kept : QImage();
    }

    void keep(const QByteArray& key, const QImage& image)
    {
        const QMutexLocker lock(&m_mutex);
        m_kept.insert(key, new QImage(image), int(image.sizeInBytes() / 1024) + 1);
    }

private:
    QMutex m_mutex;
    QCache<QByteArray, QImage> m_kept{kKeptKilobytes};
};

DecodedFiles& decodedFiles()
{
    static DecodedFiles files;
    return files;
}

} // namespace

QImage QBoundedImageReader::read(QIODevice* device, const QSize& size)
{
    // Bytes in memory are no safer than a file: a song's cover is an attachment's.
    const int descriptor = device ? copyToMemory(device) : -1;
    if (descriptor < 0)
        return QImage();
    const QImage image = decodeInWorker(descriptor, size);
    ::close(descriptor);
    return image;
}

QImage QBoundedImageReader::read(const QString& path, const QSize& size)
{
    return readFileName(QFile::encodeName(path), size);
}

QImage QBoundedImageReader::readFileName(const QByteArray& fileName, const QSize& size)
{
    return readFile(fileName, size, true);
}

QImage QBoundedImageReader::readOnce(const QString& path, const QSize& size)
{
    return readFile(QFile::encodeName(path), size, false);
}

QImage QBoundedImageReader::readFile(const QByteArray& fileName, const QSize& size, bool keep)
{
    struct stat info {};
    const int descriptor = ravel::RegularFile::open(fileName.toStdString(), ravel::RegularFile::Reads::NonBlocking, &info);
    if (descriptor < 0)
        return QImage();
    const QByteArray key = keep ? DecodedFiles::key(info, size) : QByteArray();
    QImage image = keep ? decodedFiles().find(key) : QImage();
    if (image.isNull()) {
        // The bytes decide the format, never the name: a huge PNG named .jpg is no JPEG.
        image = decodeInWorker(descriptor, size);
        if (keep && !image.isNull())
            decodedFiles().keep(key, image);
    }
    ::close(descriptor);
    return image;
}
