#include "QExportFolder.h"

#include "MMLog.h"
#include "QFileUtil.h"
#include "QMadeFolders.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray entryName(const QString& fileName) { return QFile::encodeName(fileName); }

// How a file system without permissions (FAT through FUSE or the kernel)
// refuses to change them.
bool keepsNoPermissions(int error) { return error == ENOSYS || error == EPERM || error == EOPNOTSUPP; }

} // namespace

QExportFolder::QExportFolder(const QString& exportFolder, const QString& name, const ModeFunction& setMode)
    : m_path(exportFolder + QLatin1Char('/') + name)
    , m_name(name)
{
    const int parent = ::open(QFile::encodeName(exportFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        m_error = errno;
        return;
    }
    open(parent, setMode);
    ::close(parent);
}

QExportFolder::QExportFolder(int exportFolder, const QString& exportPath, const QString& name,
                             const ModeFunction& setMode)
    : m_path(exportPath + QLatin1Char('/') + name)
    , m_name(name)
{
    open(exportFolder, setMode);
}

void QExportFolder::open(int exportFolder, const ModeFunction& setMode)
{
    m_error = EINVAL;
    if (!isSingleEntry(m_name))
        return;
    // Made private from the start; one left by an earlier export is closed too.
    m_made = ::mkdirat(exportFolder, entryName(m_name).constData(), 0700) == 0;
    if (m_made || errno == EEXIST) {
        m_fd = ::openat(exportFolder, entryName(m_name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd >= 0 && (setMode ? setMode(m_fd, 0700) : ::fchmod(m_fd, 0700)) != 0) {
            const int error = errno;
            // One made here was made 0700: where that did not hold, nothing could.
            if (m_made && keepsNoPermissions(error)) {
                MMLog("[UI] The file system of %s keeps no permissions (%s): the export is as private as its disk",
                      qUtf8Printable(m_path), qUtf8Printable(qt_error_string(error)));
            } else {
                ::close(m_fd);
                m_fd = -1;
                // Not left behind empty: rmdir takes only an empty folder, never a link.
                if (m_made)
                    ::unlinkat(exportFolder, entryName(m_name).constData(), AT_REMOVEDIR);
                m_made = false;
                errno = error;
            }
        }
    }
    m_error = m_fd >= 0 ? 0 : errno;
    if (m_fd >= 0)
        m_parent = ::fcntl(exportFolder, F_DUPFD_CLOEXEC, 0);
}

QExportFolder::~QExportFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_parent >= 0)
        ::close(m_parent);
}

QString QExportFolder::filePath(const QString& fileName) const { return m_path + QLatin1Char('/') + fileName; }

bool QExportFolder::isSingleEntry(const QString& fileName)
{
    return !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..")
        && !fileName.contains(QLatin1Char('/')) && !fileName.contains(QChar(0));
}

QString QExportFolder::uniqueName(const QString& fileName, bool lookOnDisk)
{
    QMutexLocker lock(&m_namesMutex);
    int number = m_numbers.value(fileName, 0);
    const QString name = QFileUtil::uniqueFileName(fileName, number, [this, lookOnDisk](const QString& candidate) {
        return m_handedOut.contains(candidate) || (lookOnDisk && isTaken(candidate));
    });
    // Most names are asked once and handed out as they are: only a number is kept.
    if (number > 0)
        m_numbers.insert(fileName, number);
    m_handedOut.insert(name);
    return name;
}

bool QExportFolder::isTaken(const QString& fileName) const
{
    struct stat status {};
    // A link holds its name too, even one that points nowhere. A name that
    // cannot be looked at counts as free: making the file then fails and says so.
    return ::fstatat(m_fd, entryName(fileName).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

int QExportFolder::createFile(const QString& fileName) const
{
    if (m_fd < 0 || !isSingleEntry(fileName))
        return -1;
    const int fd =
        ::openat(m_fd, entryName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        noteMade(fileName);
    return fd;
}

void QExportFolder::noteMade(const QString& fileName) const
{
    QMutexLocker lock(&m_madeMutex);
    m_madeFiles.insert(fileName);
}

int QExportFolder::linkFile(const QExportFolder& from, const QString& fromName, const QString& fileName) const
{
    if (m_fd < 0 || from.m_fd < 0 || !isSingleEntry(fileName) || !isSingleEntry(fromName))
        return EINVAL;
    // Without AT_SYMLINK_FOLLOW: a link put in the first file's place is linked as a link, never followed.
    if (::linkat(from.m_fd, entryName(fromName).constData(), m_fd, entryName(fileName).constData(), 0) != 0)
        return errno;
    noteMade(fileName);
    return 0;
}

int QExportFolder::openFile(const QString& fileName) const
{
    if (m_fd < 0 || !isSingleEntry(fileName)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::openat(m_fd, entryName(fileName).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        errno = ELOOP;
        return -1;
    }
    return fd;
}

void QExportFolder::removeFile(const QString& fileName) const
{
    if (m_fd < 0 || !isSingleEntry(fileName))
        return;
    ::unlinkat(m_fd, entryName(fileName).constData(), 0);
    QMutexLocker lock(&m_madeMutex);
    m_madeFiles.remove(fileName);
}

void QExportFolder::takeBack()
{
    if (m_fd < 0)
        return;
    {
        QMutexLocker lock(&m_madeMutex);
        m_madeFiles.forEach(
            [this](const QString& fileName) { ::unlinkat(m_fd, entryName(fileName).constData(), 0); });
        m_madeFiles.clear();
    }
    if (!m_made || m_parent < 0)
        return;
    m_made = false;
    struct stat held {};
    if (::fstat(m_fd, &held) == 0)
        QMadeFolders::removeIfSame(m_parent, m_name, held.st_dev, held.st_ino);
}
