/*
 * Records are stored length-first: a Block packs each as a four-byte length and its bytes. add
 * appends blocks to a buffer that goes to a nameless temporary file once 64 KB gather, and returns
 * the extent each block took. A Reader made over chosen extents reads them back in order through a
 * buffer of its own with pread, checking each length against the extent. QRowSpool::next reads
 * through the reader that finish sets. One mutex guards counts, buffer, error and reader, and the
 * first error stops all later writing and reading.
 */
#include "QRowSpool.h"

#include <QFile>

#include <algorithm>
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
    // EOPNOTSUPP or EISDIR means the file system or kernel lacks O_TMPFILE; any other failure is
    // returned as it is.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    // A file system without nameless files: named for the moment of its making.
    QByteArray name = path + "/.parlowe-rows-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    // Unlinking at once leaves the file reachable only through its descriptor, and it goes when
    // that is closed.
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

} // namespace

void QRowSpool::Block::add(const QByteArray& record)
{
    const quint32 length = static_cast<quint32>(record.size());
    // The length is kept in the host's byte order, which the reader decodes the same way through
    // memcpy.
    m_bytes.append(reinterpret_cast<const char*>(&length), kLengthBytes);
    m_bytes.append(record);
    ++m_count;
}

QRowSpool::QRowSpool(const QString& folder, QExportWrite::Function write)
    : m_fd(openNameless(folder))
    , m_write(write ? std::move(write) : QExportWrite::system())
    , m_error(m_fd < 0 ? errno : 0)
{
}

QRowSpool::~QRowSpool()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void QRowSpool::add(const QByteArray& record)
{
    Block block;
    block.add(record);
    add(block);
}

QRowSpool::Extent QRowSpool::add(const Block& block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Size and count grow even after an error, so extents keep the offsets the file would have
    // had.
    const Extent extent{m_size, block.m_bytes.size(), block.m_count};
    m_count += block.m_count;
    m_size += block.m_bytes.size();
    if (m_error == 0) {
        m_buffer.append(block.m_bytes);
        if (m_buffer.size() >= kBufferBytes)
            flush();
    }
    return extent;
}

int QRowSpool::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

int QRowSpool::error() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void QRowSpool::flush()
{
    // writeAll's result replaces m_error, so a good write leaves 0; the buffer is dropped either
    // way.
    m_error = QExportWrite::writeAll(m_write, m_fd, m_buffer.constData(), static_cast<size_t>(m_buffer.size()));
    m_buffer.clear();
}

void QRowSpool::finish()
{
    std::vector<Extent> whole(1);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The whole file as one extent, with size and count taken under one lock so that they
        // agree.
        whole.front() = Extent{0, m_size, m_count};
    }
    finish(std::move(whole));
}

void QRowSpool::finish(std::vector<Extent> extents)
{
    // The reader is made before the lock is taken here, because reader() locks the same mutex,
    // which is not recursive.
    std::unique_ptr<Reader> made = reader(std::move(extents));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reader = std::move(made);
}

std::unique_ptr<QRowSpool::Reader> QRowSpool::reader(std::vector<Extent> extents)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_error == 0 && !m_buffer.isEmpty())
        flush();
    m_buffer.clear();
    // A file that could not be written is read no further, for the same error.
    return std::make_unique<Reader>(m_fd, m_size, std::move(extents), m_error);
}

bool QRowSpool::next(QByteArray& record)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_error != 0 || !m_reader)
        return false;
    const bool read = m_reader->next(record);
    // A reader that simply ran out sets no error; one that failed stops the spool for good.
    if (!read && m_reader->error() != 0)
        m_error = m_reader->error();
    return read;
}

QRowSpool::Reader::Reader(int fd, qint64 size, std::vector<Extent> extents, int writeError)
    : m_fd(fd)
    , m_size(size)
    , m_error(writeError)
    , m_extents(std::move(extents))
    , m_bufferFrom(m_extents.empty() ? 0 : m_extents.front().offset)
    , m_readAt(m_bufferFrom)
{
}

bool QRowSpool::Reader::fill(qint64 wanted)
{
    const Extent& extent = m_extents[m_extent];
    const qint64 end = extent.offset + extent.bytes;
    if (m_readAt + wanted > end || end > m_size) {
        m_error = EIO;
        return false;
    }
    // Example: a buffer from 1000 holding 500 bytes covers a read of 8 at 1490, which ends at
    // 1498; a read of 20 at 1490 ends at 1510, past 1500, and refills.
    if (m_bufferFrom + m_buffer.size() >= m_readAt + wanted)
        return true;
    // What is left of the buffer moves to its start, the extent's next bytes after it.
    m_buffer.remove(0, static_cast<int>(m_readAt - m_bufferFrom));
    m_bufferFrom = m_readAt;
    const qint64 offset = m_bufferFrom + m_buffer.size();
    // Reads at least 64 KB past what is kept, or all that is wanted if that is more, but never
    // past the extent's end.
    const qint64 size = std::min<qint64>(std::max<qint64>(m_readAt + wanted - offset, kBufferBytes), end - offset);
    const int kept = m_buffer.size();
    m_buffer.resize(kept + static_cast<int>(size));
    qint64 got = 0;
    while (got < size) {
        const ssize_t read = ::pread(m_fd, m_buffer.data() + kept + got, static_cast<size_t>(size - got), offset + got);
        if (read > 0) {
            got += read;
        } else if (read == 0 || errno != EINTR) {
            // The end of the file before the extent's end counts as EIO; a read cut by EINTR is
            // retried.
            m_error = read == 0 ? EIO : errno;
            m_buffer.resize(kept);
            return false;
        }
    }
    return true;
}

bool QRowSpool::Reader::next(QByteArray& record)
{
    while (m_error == 0 && m_extent < m_extents.size()) {
        const Extent& extent = m_extents[m_extent];
        if (m_readAt >= extent.offset + extent.bytes) {
            // The next extent, read from a buffer of its own unless it follows on.
            if (++m_extent < m_extents.size() && m_extents[m_extent].offset != m_readAt) {
                m_buffer.clear();
                m_bufferFrom = m_extents[m_extent].offset;
                m_readAt = m_bufferFrom;
            }
            continue;
        }
        if (!fill(kLengthBytes))
            return false;
        quint32 length = 0;
        std::memcpy(&length, m_buffer.constData() + (m_readAt - m_bufferFrom), kLengthBytes);
        // A length over 64 MB is taken as no record, and nothing is read or allocated for it.
        if (length > kMostRecordBytes || !fill(kLengthBytes + qint64(length))) {
            m_error = EIO;
            return false;
        }
        record = m_buffer.mid(static_cast<int>(m_readAt - m_bufferFrom) + kLengthBytes, static_cast<int>(length));
        m_readAt += kLengthBytes + qint64(length);
        return true;
    }
    return false;
}
