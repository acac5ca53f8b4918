/*
 * Wraps QFile so that an open file can carry one fcntl record lock over its whole length, either
 * shared (ReadLock) or exclusive (WriteLock), and records the held mode in m_lockMode. Every lock
 * call needs the file to be open first. lock() releases any lock it holds before it takes a
 * different one, and a failed attempt leaves NoLock. The destructor unlocks while the file is
 * still open, and open() refuses truncation.
 */
#include "QtLockedFile.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace QtLP_Private {

namespace {

// One record lock of the given type over the whole file.
int setWholeFileLock(int fd, int command, short type)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof(fl));
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    // With l_start 0 from SEEK_SET, an l_len of 0 covers the file from its start to any length,
    // including bytes appended after the lock is taken.
    fl.l_len = 0;
    fl.l_type = type;
    return ::fcntl(fd, command, &fl);
}

} // namespace

QtLockedFile::QtLockedFile() = default;

QtLockedFile::QtLockedFile(const QString& name)
    : QFile(name)
{
}

QtLockedFile::~QtLockedFile()
{
    if (isOpen())
        unlock();
}

bool QtLockedFile::open(OpenMode mode)
{
    // Truncating would wipe a file that another process may hold locked.
    if (mode & QIODevice::Truncate) {
        qWarning("QtLockedFile::open(): Truncate mode not allowed.");
        return false;
    }
    return QFile::open(mode);
}

bool QtLockedFile::isLocked() const
{
    return m_lockMode != NoLock;
}

QtLockedFile::LockMode QtLockedFile::lockMode() const
{
    return m_lockMode;
}

bool QtLockedFile::lock(LockMode mode, bool block)
{
    if (!isOpen()) {
        qWarning("QtLockedFile::lock(): file is not opened");
        return false;
    }
    if (mode == NoLock)
        return unlock();
    if (mode == m_lockMode)
        return true;
    // The held lock is dropped before the new one is requested, so changing the mode is two
    // separate fcntl calls. If the second call fails, m_lockMode stays NoLock.
    if (m_lockMode != NoLock)
        unlock();

    const short type = (mode == ReadLock) ? F_RDLCK : F_WRLCK;
    // With block false, F_SETLK returns -1 at once while another process holds a conflicting lock.
    // F_SETLKW waits instead, and can fail with EINTR when a signal arrives.
    if (setWholeFileLock(handle(), block ? F_SETLKW : F_SETLK, type) == -1) {
        // Held by another process (POSIX allows EACCES for that as well).
        if (errno != EINTR && errno != EAGAIN && errno != EACCES)
            qWarning("QtLockedFile::lock(): fcntl: %s", std::strerror(errno));
        return false;
    }
    m_lockMode = mode;
    return true;
}

bool QtLockedFile::unlock()
{
    if (!isOpen()) {
        qWarning("QtLockedFile::unlock(): file is not opened");
        return false;
    }
    if (!isLocked())
        return true;

    if (setWholeFileLock(handle(), F_SETLKW, F_UNLCK) == -1) {
        qWarning("QtLockedFile::unlock(): fcntl: %s", std::strerror(errno));
        return false;
    }
    m_lockMode = NoLock;
    return true;
}

} // namespace QtLP_Private
