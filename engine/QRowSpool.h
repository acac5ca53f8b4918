#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

// Records written one after the other into a temporary file that no name
// reaches (private to the user, gone with its handle), then read back once in
// the same order: what a long export lists and writes only at the end (its
// starred messages' copies) waits there a record each, not in memory as
// nodes. One thread writes, then one reads.
class QRowSpool
{
public:
    // How the records reach the file; the system's write by default. A test
    // gives one that fills up like a disk.
    using WriteFunction = std::function<ssize_t(int fd, const void* data, size_t size)>;

    // The records go in folder; when the file cannot be made, error() says why.
    explicit QRowSpool(const QString& folder, WriteFunction write = {});
    ~QRowSpool();
    QRowSpool(const QRowSpool&) = delete;
    QRowSpool& operator=(const QRowSpool&) = delete;

    // Counted even when it could not be written: a reader then finds fewer.
    void add(const QByteArray& record);
    int count() const { return m_count; }
    // Ends the writing; the records are read from the first on.
    void finish();
    // The next record; false at the end, or when the file can no longer be read.
    bool next(QByteArray& record);
    // 0, or the error of the first making, write or read of the file that failed.
    int error() const { return m_error; }

private:
    void flush();
    bool fill(qint64 wanted);

    int m_fd = -1;
    int m_error = 0;
    int m_count = 0;
    WriteFunction m_write;
    QByteArray m_buffer;
    qint64 m_size = 0;
    // Where the reading is: the file's offset of m_buffer's first byte, and the next byte in it.
    qint64 m_readFrom = 0;
    int m_readAt = 0;
};
