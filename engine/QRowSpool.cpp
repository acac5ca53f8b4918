#include "QRowSpool.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Written a buffer of this size at a time, and read back the same way.
constexpr int kBufferBytes = 64 * 1024;
// A record is a message's copy or a file's row: a longer length is no record of ours.
constexpr quint32 kMostRecordBytes = 64 * 1024 * 1024;
constexpr int kLengthBytes = sizeof(quint32);

// A file of folder that nothing names, private from its making; -1 and errno otherwise.
int openNameless(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const int fd = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    // A file system without nameless files: named for the moment of its making.
    QByteArray name = path + "/.parlowe-rows-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

ssize_t systemWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

} // namespace

QRowSpool::QRowSpool(const QString& folder, WriteFunction write)
    : m_fd(openNameless(folder))
    , m_error(m_fd < 0 ? errno : 0)
    , m_write(write ? std::move(write) : WriteFunction(&systemWrite))
{
}

QRowSpool::~QRowSpool()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void QRowSpool::add(const QByteArray& record)
{
    ++m_count;
    if (m_error != 0)
        return;
    const quint32 length = static_cast<quint32>(record.size());
    m_buffer.append(reinterpret_cast<const char*>(&length), kLengthBytes);
    m_buffer.append(record);
    if (m_buffer.size() >= kBufferBytes)
        flush();
}

void QRowSpool::flush()
{
    const char* data = m_buffer.constData();
    qint64 left = m_buffer.size();
    while (left > 0 && m_error == 0) {
        const ssize_t written = m_write(m_fd, data, static_cast<size_t>(left));
        if (written > 0) {
            data += written;
            left -= written;
            m_size += written;
        } else if (written == 0) {
            m_error = ENOSPC;
        } else if (errno != EINTR) {
            m_error = errno;
        }
    }
    m_buffer.clear();
}

void QRowSpool::finish()
{
    if (m_error == 0)
        flush();
    m_buffer.clear();
    m_readFrom = 0;
    m_readAt = 0;
}

bool QRowSpool::fill(qint64 wanted)
{
    if (m_buffer.size() - m_readAt >= wanted)
        return true;
    // What is left of the buffer moves to its start, the file's next bytes after it.
    m_readFrom += m_readAt;
    m_buffer.remove(0, m_readAt);
    m_readAt = 0;
    const qint64 offset = m_readFrom + m_buffer.size();
    const qint64 size = std::min<qint64>(std::max<qint64>(wanted - m_buffer.size(), kBufferBytes), m_size - offset);
    if (size <= 0)
        return false;
    const int kept = m_buffer.size();
    m_buffer.resize(kept + static_cast<int>(size));
    qint64 got = 0;
    while (got < size) {
        const ssize_t read = ::pread(m_fd, m_buffer.data() + kept + got, static_cast<size_t>(size - got), offset + got);
        if (read > 0) {
            got += read;
        } else if (read == 0 || errno != EINTR) {
            m_error = read == 0 ? EIO : errno;
            m_buffer.resize(kept);
            return false;
        }
    }
    return m_buffer.size() - m_readAt >= wanted;
}

bool QRowSpool::next(QByteArray& record)
{
    if (m_error != 0 || !fill(kLengthBytes))
        return false;
    quint32 length = 0;
    std::memcpy(&length, m_buffer.constData() + m_readAt, kLengthBytes);
    if (length > kMostRecordBytes || m_readFrom + m_readAt + kLengthBytes + qint64(length) > m_size) {
        m_error = EIO;
        return false;
    }
    if (!fill(kLengthBytes + qint64(length)))
        return false;
    record = m_buffer.mid(m_readAt + kLengthBytes, static_cast<int>(length));
    m_readAt += kLengthBytes + static_cast<int>(length);
    return true;
}
