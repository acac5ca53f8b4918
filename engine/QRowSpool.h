#pragma once

#include "QExportWrite.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

// Records written one after the other into a temporary file that no name
// reaches (private to the user, gone with its handle), then read back once:
// what a long export's scan lists for pages written later (its files, its
// starred messages' copies) waits there a record each, not in memory as
// nodes. Written from any thread, then read by one, or by readers of its
// extents on threads of their own.
class QRowSpool
{
public:
    // Where a block of records lies in the file.
    struct Extent
    {
        qint64 offset = 0;
        qint64 bytes = 0;
        int records = 0;
    };

    class Reader;

    // Records written together, where they lie one after the other.
    class Block
    {
    public:
        void add(const QByteArray& record);
        int count() const { return m_count; }
        int bytes() const { return m_bytes.size(); }

    private:
        friend class QRowSpool;
        QByteArray m_bytes;
        int m_count = 0;
    };

    // The records go in folder, through write (the system's by default; a
    // test gives one that fills up like a disk); when the file cannot be
    // made, error() says why.
    explicit QRowSpool(const QString& folder, QExportWrite::Function write = {});
    ~QRowSpool();
    QRowSpool(const QRowSpool&) = delete;
    QRowSpool& operator=(const QRowSpool&) = delete;

    // Counted even when it could not be written: a reader then finds fewer.
    void add(const QByteArray& record);
    // The block's records after those before; where they lie.
    Extent add(const Block& block);
    int count() const;
    // Ends the writing; the records are read from the first on, in the order
    // written, or those of each of extents in their order.
    void finish();
    void finish(std::vector<Extent> extents);
    // The next record; false at the end, or when the file can no longer be read.
    bool next(QByteArray& record);
    // 0, or the error of the first making, write or read of the file that failed.
    int error() const;
    // Once the writing has ended: a reader of the records of extents in their
    // order, apart from every other reader, for any one thread.
    std::unique_ptr<Reader> reader(std::vector<Extent> extents);

private:
    void flush();

    int m_fd = -1;
    QExportWrite::Function m_write;
    mutable std::mutex m_mutex;
    int m_error = 0;
    int m_count = 0;
    QByteArray m_buffer;
    // Bytes in the file and in the buffer.
    qint64 m_size = 0;
    // The reading of finish.
    std::unique_ptr<Reader> m_reader;
};

// Reads records of a spool's extents with its own buffer and place: readers
// of different extents read the file at once.
class QRowSpool::Reader
{
public:
    // The file's first size bytes hold the records; a writeError other than 0
    // is the error of a write of them that failed, and nothing is read.
    Reader(int fd, qint64 size, std::vector<Extent> extents, int writeError);
    // The next record; false at the end, or when the file can no longer be read.
    bool next(QByteArray& record);
    // 0, or the error of the read that failed.
    int error() const { return m_error; }

private:
    // Holds at least wanted bytes of the extent being read from the next record on.
    bool fill(qint64 wanted);

    const int m_fd;
    const qint64 m_size;
    int m_error = 0;
    QByteArray m_buffer;
    // The extents, the one being read, and the file's offset of the buffer's
    // first byte and of the next record.
    std::vector<Extent> m_extents;
    std::size_t m_extent = 0;
    qint64 m_bufferFrom = 0;
    qint64 m_readAt = 0;
};
