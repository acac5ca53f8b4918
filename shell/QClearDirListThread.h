#pragma once

#include "QUtilThread.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <atomic>

// Deletes the program's temporary folders on a thread of its own, so that
// removing large decrypted or copied backups never blocks the interface.
// Only folders inside the application-data folder are taken: a path outside
// it, or one that reaches outside through a linked folder, is refused.
// Folders are deleted in the order they were queued; a started thread keeps
// polling its empty queue until canFinishThread or stopClear ends it.
class QClearDirListThread : public QObject, public QUtilThread
{
    Q_OBJECT

public:
    static QClearDirListThread* getClearObject();
    // A worker still deleting is asked to stop and left to end by itself.
    static void releaseClearObject();

    // False when the path was refused.
    bool addFolderPath(const QString& path);
    // Queues the paths that are inside the application-data folder; false
    // when any was refused. An empty list does nothing.
    bool addFolderPath(const QStringList& paths);
    // Asks the thread to end once the queue is empty.
    void canFinishThread();
    void stopClear();
    // True while no deletion thread runs.
    bool getIsComplete() const;

    // The path lies inside the application-data folder once every linked
    // folder above it is resolved (the path itself may be a link: deleting
    // removes the link, never what it points to).
    static bool isInsideAppData(const QString& path);

protected:
    void OnExecute() override;

private:
    QClearDirListThread() = default;
    // Under the mutex: starts a thread unless one is serving the queue.
    void startIfIdle();

    QMutex m_mutex;
    std::atomic<bool> m_stop{false};
    // A thread takes from the queue; guarded by the mutex.
    bool m_serving = false;
    // Threads not yet returned; the last thing a thread touches, so the
    // object may go once it reads 0.
    std::atomic<int> m_running{0};
    QStringList m_folders;

    static QClearDirListThread* s_clearObject;
};
