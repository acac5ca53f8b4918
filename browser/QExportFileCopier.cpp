#include "QExportFileCopier.h"

#include "MMLog.h"
#include "QExportFolder.h"
#include "QStreamManager.h"
#include "ravel_codec.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cerrno>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kBlock = 1 << 20;
// Enough of a file's start to tell the picture formats apart.
constexpr int kSniffBytes = 64;

// A file of the backup for reading: never through a link, and only a regular
// file; opened without blocking, so that a FIFO never holds the export up.
int openRegularFile(const QString& source)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (in >= 0 && (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(in);
        return -1;
    }
    return in;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

QExportFileCopier::QExportFileCopier(const std::atomic<bool>& stop)
    : m_stop(stop)
{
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
                                                  const QString& name) const
{
    if (m_stop.load())
        return Stopped;
    const int in = openRegularFile(source);
    if (in < 0)
        return NotHeld;
    const int out = folder.createFile(name);
    if (out < 0) {
        const bool taken = errno == EEXIST;
        ::close(in);
        if (taken)
            return NameTaken;
        MMLog("[UI] Cannot create the export file %s", qUtf8Printable(folder.filePath(name)));
        return Failed;
    }
    Result result = copyContent(in, out);
    ::close(in);
    if (::close(out) != 0 && result == Copied)
        result = Failed;
    if (result != Copied)
        folder.removeFile(name);
    if (result == Failed)
        MMLog("[UI] Cannot copy %s to the export file %s", qUtf8Printable(source), qUtf8Printable(folder.filePath(name)));
    return result;
}

QExportFileCopier::Result QExportFileCopier::copyContent(int in, int out) const
{
    // In the kernel, without a pass through this process, also between file
    // systems; where that is refused, and for files that report nothing (some
    // special file systems), through a buffer.
    for (bool first = true;; first = false) {
        if (m_stop.load())
            return Stopped;
        const ssize_t copied = ::sendfile(out, in, nullptr, kBlock);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied > 0)
            continue;
        if (copied == 0 && !first)
            return Copied;
        if (copied < 0 && !first)
            return Failed;
        break;
    }
    // One block per pool thread: a new one per file would cost more than small copies.
    thread_local std::vector<char> block(kBlock);
    for (;;) {
        if (m_stop.load())
            return Stopped;
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (got > 0 && !writeAll(out, block.data(), static_cast<size_t>(got))))
            return Failed;
        if (got == 0)
            return Copied;
    }
}

QExportFileCopier::Result QExportFileCopier::copyPicture(const QString& source, const QExportFolder& folder,
                                                         QString& name, const QString& jpegName) const
{
    if (!jpegName.isEmpty() && !m_stop.load() && saveAsJpeg(source, folder, jpegName)) {
        name = jpegName;
        return Copied;
    }
    return copy(source, folder, name);
}

std::unique_ptr<QImage> QExportFileCopier::decodeHeic(const QString& source)
{
    const QFileInfo info(source);
    if (info.isSymLink() || !info.isFile())
        return nullptr;
    void* stream = QStreamManager::getPlayStream(QFile::encodeName(source).constData());
    std::unique_ptr<QImage> picture(QStreamManager::getHeicStreamImage(stream));
    devcodec_stream_release(static_cast<devcodec_stream_t*>(stream));
    return picture;
}

bool QExportFileCopier::saveAsJpeg(const QString& source, const QExportFolder& folder, const QString& name) const
{
    const std::unique_ptr<QImage> picture = decodeHeic(source);
    if (!picture || picture->isNull())
        return false;
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    if (!picture->save(&encoded, "JPG"))
        return false;
    const int out = folder.createFile(name);
    if (out < 0)
        return false;
    const bool ok = writeAll(out, encoded.data().constData(), static_cast<size_t>(encoded.data().size()));
    if (::close(out) != 0 || !ok) {
        folder.removeFile(name);
        return false;
    }
    return true;
}

QString QExportFileCopier::pictureSuffix(const QString& source)
{
    const int in = openRegularFile(source);
    if (in < 0)
        return QString();
    QByteArray head(kSniffBytes, '\0');
    const ssize_t got = ::read(in, head.data(), static_cast<size_t>(head.size()));
    ::close(in);
    if (got <= 0)
        return QString();
    head.truncate(static_cast<int>(got));
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format.isEmpty())
        return QString();
    return QLatin1Char('.') + (format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format));
}
