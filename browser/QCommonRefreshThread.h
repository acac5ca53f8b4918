#pragma once

#include "QTKBaseViewDataRefresh.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>

#include <mutex>

class QTKViewImageRegistry;

// Makes the thumbnails of the file nodes a view is about to paint. Only the
// GUI thread reads or writes a node: queueChunks copies each node's source
// path, the worker thread decodes and saves the picture from that copy, and
// the picture comes back to the GUI thread, where it is registered with the
// page's image registry and named in the node's image text as "0x<id>".
// Releasing a node (buffer full, worker deleted) drops its picture there too.
// A file refused for want of time (a busy machine), not for its content, keeps
// its place and is tried again a little later, a few times: a hostile file
// that only ever runs out of time costs no more than that.
class QCommonRefreshThread : public QTKBaseViewDataRefresh
{
    Q_OBJECT

public:
    static constexpr int kThumbnailSide = 240;
    static constexpr const char* kIndexRowKey = "index_row";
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
    // Between the worker thread and the GUI thread only.
    void emitPictureMade(IBaseChunk* chunk, QImage picture);
    void emitPictureReleased(IBaseChunk* chunk);
    void emitPictureLate(IBaseChunk* chunk);
    void emitChunkRefreshed(IBaseChunk* chunk);

protected:
    void lockData(IBaseChunk* chunk) override;
    void unLockData(IBaseChunk* chunk) override;
    void refreshData(IBaseChunk* chunk) override;
    // GUI thread, after the node's picture (if any) is in place.
    virtual void onChunkRefreshed(IBaseChunk* chunk);

private slots:
    void onPictureMade(IBaseChunk* chunk, QImage picture);
    void onPictureReleased(IBaseChunk* chunk);
    void onPictureLate(IBaseChunk* chunk);

private:
    QString nextThumbnailPath() const;
    void waitForRetry(IBaseChunk* chunk);
    QByteArray sourceOf(IBaseChunk* chunk) const;

    mutable std::mutex m_lock;
    QString m_tempPath;
    QHash<IBaseChunk*, QByteArray> m_sources;
    // GUI thread only.
    QPointer<QTKViewImageRegistry> m_registry;
    QHash<IBaseChunk*, quint64> m_pictures;
    // Refused for want of time, waiting for their next try; and how often.
    QSet<IBaseChunk*> m_late;
    QHash<IBaseChunk*, int> m_lateTries;
};
