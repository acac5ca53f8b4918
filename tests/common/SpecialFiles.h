#pragma once

// Names where an attachment should be that are no regular file: a FIFO, links
// to a file and to a folder elsewhere, and a folder; and a regular file beside
// them. A name from the root (a device) is taken as it stands. A read that waits on the FIFO is let go after a while by a
// writer, so that a test sees the wait rather than hanging on it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class SpecialFiles
{
public:
    // The regular file holds bytes and is named regular<suffix>; the others
    // carry the same suffix.
    SpecialFiles(const QByteArray& bytes, const QString& suffix)
    {
        QFile regular(m_folder.filePath("regular" + suffix));
        m_made = m_elsewhere.isValid() && regular.open(QIODevice::WriteOnly) && regular.write(bytes) == bytes.size();
        regular.close();
        QFile outside(m_elsewhere.filePath("outside" + suffix));
        m_made = m_made && outside.open(QIODevice::WriteOnly) && outside.write(bytes) == bytes.size();
        outside.close();
        m_made = m_made && ::mkfifo(path("fifo" + suffix).constData(), 0600) == 0
                 && QFile::link(outside.fileName(), m_folder.filePath("link" + suffix))
                 && QFile::link(m_elsewhere.path(), m_folder.filePath("folder-link" + suffix))
                 && QDir(m_folder.path()).mkdir("folder" + suffix);
    }

    ~SpecialFiles()
    {
        m_stop = true;
        if (m_writer.joinable())
            m_writer.join();
    }

    bool made() const { return m_made; }
    QByteArray path(const QString& name) const { return QFile::encodeName(m_folder.filePath(name)); }

    // From a few seconds on, a writer opens the FIFO and goes at once: a read
    // blocked on it then ends, and fifoWaitedOn() tells.
    void releaseFifoLater(const QString& name)
    {
        const QByteArray fifo = path(name);
        m_writer = std::thread([this, fifo] {
            const auto start = std::chrono::steady_clock::now();
            while (!m_stop) {
                if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) {
                    const int end = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
                    if (end >= 0) {
                        ::close(end);
                        m_waitedOn = true;
                        return;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }

    // Whether a read waited on the FIFO until the writer let it go (a writer's
    // open succeeds only while a reader holds the FIFO).
    bool fifoWaitedOn() const { return m_waitedOn; }

private:
    QTemporaryDir m_folder;
    QTemporaryDir m_elsewhere;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_waitedOn{false};
    std::thread m_writer;
};
