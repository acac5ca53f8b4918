#include "QExportFileCopier.h"

#include "MMLog.h"
#include "QExportFolder.h"
#include "QFileUtil.h"
#include "RegularFile.h"
#include "ravel_codec.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cerrno>
#include <vector>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace {

constexpr size_t kBlock = 1 << 20;
// Enough of a file's start to tell the picture formats apart.
constexpr int kSniffBytes = 64;
// A HEIC photo of more pixels is copied as it is (a phone's has 12 to 48 million).
constexpr int64_t kMostConvertedPixels = 64LL * 1024 * 1024;

// A file of the backup for reading (RegularFile: no link, no FIFO holding the
// export up). On -1, held tells a file the backup does not hold (none there, a
// link, anything but a regular file) from one it holds but that cannot be
// read, whose error is left in errno.
int openRegularFile(const QString& source, bool& held)
{
    const int in = ravel::RegularFile::open(QFile::encodeName(source).toStdString());
    held = in >= 0
        || (errno != ENOENT && errno != ENOTDIR && errno != ELOOP && errno != ENAMETOOLONG && errno != ENXIO);
    return in;
}

} // namespace

QExportFileCopier::QExportFileCopier(const std::atomic<bool>& stop, const QExportWrite::Function& write)
    : m_stop(stop)
    , m_write(write ? write : QExportWrite::system())
    , m_inKernel(!write)
{
}

QExportFileCopier::Result QExportFileCopier::failure(int error) const
{
    if (!QFileUtil::isNoSpace(error))
        return Failed;
    m_noSpace = true;
    halt();
    return NoSpace;
}

bool QExportFileCopier::isHeicFileSuffix(QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0 || path.mid(dot + 1).toUpper() != QLatin1String("HEIC"))
        return false;
    path = path.left(dot) + QStringLiteral(".JPG");
    return true;
}

QExportFileCopier::Result QExportFileCopier::copy(const QString& source, const QExportFolder& folder,
                                                  const QString& name, const Look& look) const
{
    if (isEnding())
        return Stopped;
    bool held = false;
    const int in = openRegularFile(source, held);
    if (in < 0) {
        if (!held)
            return NotHeld;
        MMLog("[UI] Cannot read %s: %s", qUtf8Printable(source), qUtf8Printable(qt_error_string(errno)));
        return Failed;
    }
    if (look)
        look(in);
    return writeFrom(in, source, folder, name, false);
}

QExportFileCopier::Result QExportFileCopier::link(const QExportFolder& from, const QString& fromName,
                                                  const QExportFolder& folder, const QString& name) const
{
    if (isEnding())
        return Stopped;
    const int error = folder.linkFile(from, fromName, name);
    if (error == 0)
        return Copied;
    if (error == EEXIST)
        return NameTaken;
    if (QFileUtil::isNoSpace(error)) {
        // A file system that counts names against its inodes (tmpfs) is full for a link too.
        MMLog("[UI] Cannot link %s as the export file %s: %s", qUtf8Printable(from.filePath(fromName)),
              qUtf8Printable(folder.filePath(name)), qUtf8Printable(qt_error_string(error)));
        return failure(error);
    }
    // Refused (another file system, FAT, too many links): a clone of the
    // first copy where the file system shares its blocks, else a copy of it.
    const int in = from.openFile(fromName);
    if (in < 0) {
        MMLog("[UI] Cannot read the export file %s: %s", qUtf8Printable(from.filePath(fromName)),
              qUtf8Printable(qt_error_string(errno)));
        return Failed;
    }
    return writeFrom(in, from.filePath(fromName), folder, name, true);
}

QExportFileCopier::Result QExportFileCopier::writeFrom(int in, const QString& source, const QExportFolder& folder,
                                                       const QString& name, bool clone) const
{
    const int out = folder.createFile(name);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        if (error == EEXIST)
            return NameTaken;
        MMLog("[UI] Cannot create the export file %s: %s", qUtf8Printable(folder.filePath(name)),
              qUtf8Printable(qt_error_string(error)));
        return failure(error);
    }
    int error = 0;
    Result result = clone && m_inKernel && ::ioctl(out, FICLONE, in) == 0 ? Copied : copyContent(in, out, error);
    ::close(in);
    if (::close(out) != 0 && result == Copied) {
        error = errno;
        result = failure(error);
    }
    if (result != Copied)
        folder.removeFile(name);
    if (result == Failed || result == NoSpace)
        MMLog("[UI] Cannot copy %s to the export file %s: %s", qUtf8Printable(source),
              qUtf8Printable(folder.filePath(name)), qUtf8Printable(qt_error_string(error)));
    return result;
}

QExportFileCopier::Result QExportFileCopier::copyContent(int in, int out, int& error) const
{
    // In the kernel, without a pass through this process, also between file
    // systems; where that is refused, and for files that report nothing (some
    // special file systems), through a buffer.
    for (bool first = true; m_inKernel; first = false) {
        if (isEnding())
            return Stopped;
        const ssize_t copied = ::sendfile(out, in, nullptr, kBlock);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied > 0)
            continue;
        if (copied == 0 && !first)
            return Copied;
        if (copied < 0 && !first) {
            error = errno;
            return failure(error);
        }
        break;
    }
    // One block per pool thread: a new one per file would cost more than small copies.
    thread_local std::vector<char> block(kBlock);
    for (;;) {
        if (isEnding())
            return Stopped;
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            return Failed;
        }
        if (got == 0)
            return Copied;
        error = QExportWrite::writeAll(m_write, out, block.data(), static_cast<size_t>(got));
        if (error != 0)
            return failure(error);
    }
}

QExportFileCopier::Result QExportFileCopier::copyPicture(const QString& source, const QExportFolder& folder,
                                                         QString& name, const QString& jpegName,
                                                         const Look& look) const
{
    if (!jpegName.isEmpty() && !isEnding()) {
        const Result jpeg = saveAsJpeg(source, folder, jpegName, look);
        if (jpeg == Copied) {
            name = jpegName;
            return Copied;
        }
        // A full disk takes the plain copy too.
        if (jpeg == NoSpace)
            return NoSpace;
    }
    return copy(source, folder, name, look);
}

QExportFileCopier::Result QExportFileCopier::saveAsJpeg(const QString& source, const QExportFolder& folder,
                                                        const QString& name, const Look& look) const
{
    bool held = false;
    const int in = openRegularFile(source, held);
    if (in < 0)
        return Failed;
    if (look)
        look(in);
    // Decoded and encoded in a media worker: the program holds a block of the JPEG at a time.
    const int jpeg = devcodec_image_jpeg(in, kMostConvertedPixels);
    ::close(in);
    if (jpeg < 0)
        return Failed;
    const Result written = writeFrom(jpeg, source, folder, name, false);
    // A name something took meanwhile: the picture is copied as it is.
    return written == NameTaken ? Failed : written;
}

QExportFileCopier::Result QExportFileCopier::writeJpeg(const QImage& picture, const QExportFolder& folder,
                                                       const QString& name) const
{
    if (isEnding())
        return Stopped;
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    if (!QFileUtil::onWhite(picture).save(&encoded, "JPG"))
        return Failed;
    const int out = folder.createFile(name);
    if (out < 0) {
        const int error = errno;
        if (error == EEXIST)
            return Failed;
        MMLog("[UI] Cannot create the export file %s: %s", qUtf8Printable(folder.filePath(name)),
              qUtf8Printable(qt_error_string(error)));
        return failure(error);
    }
    int error = QExportWrite::writeAll(m_write, out, encoded.data().constData(),
                                       static_cast<size_t>(encoded.data().size()));
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return Copied;
    folder.removeFile(name);
    MMLog("[UI] Cannot write the export file %s: %s", qUtf8Printable(folder.filePath(name)),
          qUtf8Printable(qt_error_string(error)));
    return failure(error);
}

QString QExportFileCopier::pictureSuffix(const QString& source)
{
    bool held = false;
    const int in = openRegularFile(source, held);
    if (in < 0)
        return QString();
    const QString suffix = pictureSuffix(in);
    ::close(in);
    return suffix;
}

QString QExportFileCopier::pictureSuffix(int file)
{
    QByteArray head(kSniffBytes, '\0');
    const ssize_t got = ::pread(file, head.data(), static_cast<size_t>(head.size()), 0);
    if (got <= 0)
        return QString();
    head.truncate(static_cast<int>(got));
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    QByteArray format = QImageReader::imageFormat(&buffer);
    // WebP and AVIF photos: the media worker reads them, the program's Qt does not.
    if (format.isEmpty())
        format = devcodec_image_photo_kind(reinterpret_cast<const unsigned char*>(head.constData()), head.size());
    if (format.isEmpty())
        return QString();
    return QLatin1Char('.') + (format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format));
}
