#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QByteArray>
#include <QThreadPool>
#include <QVector>

#include <deque>
#include <functional>

struct devcodec_cancel;

// Pictures for painting: a paint never reads a file, it takes what is decoded
// and asks for the rest here. Files are read in a few threads of the loader's
// own; who asked is called back on the GUI thread once the picture is in, as
// long as its context object lives. The application's end cancels the reads
// under way and waits for the threads (QWorkerThreadsAtExit).
class QPictureLoader : public QObject
{
    Q_OBJECT

public:
    // The one loader of the program, on the GUI thread.
    static QPictureLoader& shared();

    // True with *picture set (null for a file that does not read) when the
    // picture of fileName (as the file system holds it) at size is in; false when it is being read, and then
    // onReady runs on the GUI thread when it is in, unless context is gone.
    // Never touches the file on the caller's thread.
    bool take(const QByteArray& fileName, const QSize& size, QObject* context, const std::function<void()>& onReady,
              QImage* picture);

    ~QPictureLoader() override;

private:
    struct Key
    {
        QByteArray fileName;
        QSize size;
        bool operator==(const Key& other) const { return fileName == other.fileName && size == other.size; }
    };
    friend uint qHash(const Key& key, uint seed)
    {
        return qHash(key.fileName, seed) ^ qHash(key.size.width(), seed) ^ qHash(key.size.height() * 31, seed);
    }
    struct Waiter
    {
        QPointer<QObject> context;
        std::function<void()> onReady;
    };
    struct Entry
    {
        QImage picture;
        qint64 readAt = 0;   // milliseconds of the loader's clock
        bool loading = false;
        QVector<Waiter> waiters;
    };

    QPictureLoader();
    void ask(const Key& key);
    void readAsked();
    void onRead(const Key& key, const QImage& picture);
    void keepWithinBound();
    // GUI thread: what is asked is dropped and the reads under way end at once.
    void stopReading();

    // On the GUI thread only.
    QHash<Key, Entry> m_entries;
    std::deque<Key> m_order; // m_entries' keys, oldest first
    qint64 m_keptBytes = 0;
    QElapsedTimer m_clock;
    // Shared with the reading threads, under m_mutex.
    QMutex m_mutex;
    std::deque<Key> m_asked; // newest last: read first, as it is what is in view
    int m_reading = 0;
    // The readers' jobs run under it; replaced when they are stopped.
    devcodec_cancel* m_cancel;
    int m_atExit = 0;
    QThreadPool m_readers;
};
