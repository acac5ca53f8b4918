#pragma once

#include "QTKBaseViewDataRefresh.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>

class QMediaJobCancel;
class QTKViewImageRegistry;

// Makes the thumbnails of the file nodes a view is about to paint. Only the
// GUI thread reads or writes a node: queueChunks copies each node's source
// path, the worker threads decode and save the picture from that copy, and
// the picture comes back to the GUI thread, where it is registered with the
// page's image registry and named in the node's image text as "0x<id>".
// Releasing a node (buffer full, worker stopped) drops its picture there too;
// a picture that comes back for a node released meanwhile is dropped unseen.
// Several files are made at once, so that a slow one holds only its own row.
// A file refused for want of time (a busy machine), not for its content, is
// tried again a little later behind the rows asked for meanwhile, a few
// times: a hostile file that only ever runs out of time costs no more than
// that. Stopping the worker cancels its jobs in the media worker.
// A node's thumbnail file lives as long as its picture: releasing the node,
// or deleting the worker, removes it.
class QCommonRefreshThread : public QTKBaseViewDataRefresh
{
    Q_OBJECT

public:
    static constexpr int kThumbnailSide = 240;
    static constexpr const char* kIndexRowKey = "index_row";
    // Files made at once.
    static constexpr int kThumbnailWorkers = 3;
    // How long a file refused for want of time waits for its next try.
    static constexpr int kRetryAfterMs = 5000;
    // Refused for want of time this often, a file is shown as unreadable.
    static constexpr int kMostLateTries = 3;

    explicit QCommonRefreshThread(QObject* parent = nullptr);
    ~QCommonRefreshThread() override;

    // The folder the thumbnail files go to; none are written without one.
    void setTempPath(const QString& path);
    QString tempPath() const;
    // Owned by the page, which resolves the image texts through it.
    void setImageRegistry(QTKViewImageRegistry* registry);
    // GUI thread: queue the nodes that still need a picture, newest first.
    void queueChunks(const QList<IBaseChunk*>& chunks);

signals:
    void emitFinishRefresh(int row);
    // Between the worker threads and the GUI thread only; ticket names the
    // node's queueing, so that a node released meanwhile is left alone.
    void emitPictureMade(IBaseChunk* chunk, quint64 ticket, QImage picture);
    void emitPictureReleased(IBaseChunk* chunk, quint64 ticket);
    void emitPictureLate(IBaseChunk* chunk, quint64 ticket);
    void emitChunkRefreshed(IBaseChunk* chunk, quint64 ticket);

protected:
    void lockData(IBaseChunk* chunk) override;
    void unLockData(IBaseChunk* chunk) override;
    void refreshData(IBaseChunk* chunk) override;
    void onWorkerStarted() override;
    void onStopAsked() override;
    void onRetired() override;
    // GUI thread, after the node's picture (if any) is in place.
    virtual void onChunkRefreshed(IBaseChunk* chunk);

private slots:
    void onPictureMade(IBaseChunk* chunk, quint64 ticket, QImage picture);
    void onPictureReleased(IBaseChunk* chunk, quint64 ticket);
    void onPictureLate(IBaseChunk* chunk, quint64 ticket);
    void onRefreshed(IBaseChunk* chunk, quint64 ticket);

private:
    struct Source
    {
        QByteArray path;
        quint64 ticket = 0;
    };

    QString nextThumbnailPath() const;
    void waitForRetry(IBaseChunk* chunk, quint64 ticket);
    Source sourceOf(IBaseChunk* chunk) const;
    bool isQueued(IBaseChunk* chunk, quint64 ticket) const;
    // GUI thread: the node's picture goes, and its queueing.
    void release(IBaseChunk* chunk);
    void removeThumbnailFile(IBaseChunk* chunk);
    std::shared_ptr<QMediaJobCancel> cancel() const;

    mutable std::mutex m_lock;
    QString m_tempPath;
    QHash<IBaseChunk*, Source> m_sources;
    quint64 m_lastTicket = 0;
    // Thumbnail files written and not yet removed, by node.
    QHash<IBaseChunk*, QString> m_thumbnailFiles;
    // The workers' jobs run under it; replaced when they are asked to stop.
    std::shared_ptr<QMediaJobCancel> m_cancel;
    // GUI thread only.
    QPointer<QTKViewImageRegistry> m_registry;
    QHash<IBaseChunk*, quint64> m_pictures;
    // Refused for want of time, waiting for their next try; and how often.
    QSet<IBaseChunk*> m_late;
    QHash<IBaseChunk*, int> m_lateTries;
};
