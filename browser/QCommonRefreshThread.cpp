#include "QCommonRefreshThread.h"

#include "QBaseIOSFileNode.h"
#include "QFileUtil.h"
#include "QMediaJobCancel.h"
#include "QStreamManager.h"
#include "QTKViewImageRegistry.h"
#include "QWorkerThreadsAtExit.h"

#include <QDateTime>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <utility>

namespace {
// Two thumbnails of one millisecond still get names of their own.
std::atomic<quint64> g_thumbnailNumber{0};
} // namespace

QCommonRefreshThread::QCommonRefreshThread(QObject* parent)
    : QTKBaseViewDataRefresh(parent)
    , m_cancel(std::make_shared<QMediaJobCancel>())
{
    qRegisterMetaType<IBaseChunk*>("IBaseChunk*");
    setWorkers(kThumbnailWorkers);
    connect(this, &QCommonRefreshThread::emitPictureMade, this, &QCommonRefreshThread::onPictureMade,
            Qt::QueuedConnection);
    connect(this, &QCommonRefreshThread::emitPictureReleased, this, &QCommonRefreshThread::onPictureReleased,
            Qt::QueuedConnection);
    connect(this, &QCommonRefreshThread::emitChunkRefreshed, this, &QCommonRefreshThread::onRefreshed,
            Qt::QueuedConnection);
    connect(this, &QCommonRefreshThread::emitPictureLate, this, &QCommonRefreshThread::onPictureLate,
            Qt::QueuedConnection);
}

QCommonRefreshThread::~QCommonRefreshThread()
{
    destroy();
    // Files of nodes released while their picture was still under way.
    QHash<IBaseChunk*, QString> files;
    {
        const std::lock_guard<std::mutex> locker(m_lock);
        files.swap(m_thumbnailFiles);
    }
    QFileUtil::removeFilesInBackground(files.values());
}

void QCommonRefreshThread::setTempPath(const QString& path)
{
    const std::lock_guard<std::mutex> locker(m_lock);
    m_tempPath = path;
}

QString QCommonRefreshThread::tempPath() const
{
    const std::lock_guard<std::mutex> locker(m_lock);
    return m_tempPath;
}

void QCommonRefreshThread::setImageRegistry(QTKViewImageRegistry* registry) { m_registry = registry; }

void QCommonRefreshThread::queueChunks(const QList<IBaseChunk*>& chunks)
{
    QList<IBaseChunk*> wanted;
    for (IBaseChunk* chunk : chunks) {
        auto* file = dynamic_cast<QBaseIOSFileNode*>(chunk);
        // One waiting for its next try is asked again then, not at each paint.
        if (!file || m_late.contains(chunk))
            continue;
        {
            const std::lock_guard<std::mutex> locker(m_lock);
            // A node queued again keeps its ticket: its picture under way still counts.
            if (!m_sources.contains(chunk))
                m_sources.insert(chunk, {QByteArray::fromStdString(file->getSourceFilePath()), ++m_lastTicket});
        }
        wanted << chunk;
    }
    if (!wanted.isEmpty())
        addDataList(wanted);
}

QCommonRefreshThread::Source QCommonRefreshThread::sourceOf(IBaseChunk* chunk) const
{
    const std::lock_guard<std::mutex> locker(m_lock);
    return m_sources.value(chunk);
}

bool QCommonRefreshThread::isQueued(IBaseChunk* chunk, quint64 ticket) const
{
    return ticket != 0 && sourceOf(chunk).ticket == ticket;
}

void QCommonRefreshThread::removeThumbnailFile(IBaseChunk* chunk)
{
    QString path;
    {
        const std::lock_guard<std::mutex> locker(m_lock);
        path = m_thumbnailFiles.take(chunk);
    }
    // Released on the GUI thread, which never waits on a disk.
    if (!path.isEmpty())
        QFileUtil::removeFilesInBackground({path});
}

std::shared_ptr<QMediaJobCancel> QCommonRefreshThread::cancel() const
{
    const std::lock_guard<std::mutex> locker(m_lock);
    return m_cancel;
}

QString QCommonRefreshThread::nextThumbnailPath() const
{
    const QString folder = tempPath();
    if (folder.isEmpty())
        return QString();
    return QStringLiteral("%1/thumb_%2_%3.JPG")
        .arg(folder, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmsszzz")))
        .arg(++g_thumbnailNumber);
}

void QCommonRefreshThread::onWorkerStarted() { cancel()->joinHere(); }

void QCommonRefreshThread::onStopAsked()
{
    std::shared_ptr<QMediaJobCancel> stopped;
    {
        const std::lock_guard<std::mutex> locker(m_lock);
        stopped = std::exchange(m_cancel, std::make_shared<QMediaJobCancel>());
    }
    stopped->trigger();
    // Every picture goes now; those under way come back with tickets no
    // node holds any more, and are dropped. A pending node keeps its source.
    for (IBaseChunk* chunk : m_pictures.keys())
        release(chunk);
    m_late.clear();
    m_lateTries.clear();
    const std::lock_guard<std::mutex> locker(m_lock);
    for (Source& source : m_sources)
        source.ticket = ++m_lastTicket;
}

void QCommonRefreshThread::onRetired()
{
    // No node is queued any more: a picture, a release or a late answer that
    // comes back for one is dropped, whenever its worker ends.
    const std::lock_guard<std::mutex> locker(m_lock);
    m_sources.clear();
}

void QCommonRefreshThread::lockData(IBaseChunk* chunk)
{
    const Source source = sourceOf(chunk);
    // Without a folder of its own (one refused as unsafe) the view shows no thumbnails.
    const QString path = nextThumbnailPath();
    bool late = false;
    std::unique_ptr<QImage> picture(source.path.isEmpty() || path.isEmpty()
                                        ? nullptr
                                        : QStreamManager::getStreamImage(source.path.constData(), kThumbnailSide,
                                                                         kThumbnailSide, &late));
    if (late) {
        QWorkerThreadsAtExit::post([&] { emit emitPictureLate(chunk, source.ticket); });
        return;
    }
    if (!picture || picture->isNull()) {
        QWorkerThreadsAtExit::post([&] { emit emitPictureMade(chunk, source.ticket, QImage()); });
        return;
    }
    // A thumbnail shows a chat's picture: a new file only the user may read,
    // never written through a link or into a file that is already there.
    if (QFileUtil::savePrivateImage(*picture, path, "JPG")) {
        QString older;
        {
            // The GUI thread takes this lock: no file is removed under it.
            const std::lock_guard<std::mutex> locker(m_lock);
            older = m_thumbnailFiles.value(chunk);
            m_thumbnailFiles.insert(chunk, path);
        }
        if (!older.isEmpty())
            QFile::remove(older);
    }
    QWorkerThreadsAtExit::post([&] { emit emitPictureMade(chunk, source.ticket, *picture); });
}

void QCommonRefreshThread::unLockData(IBaseChunk* chunk)
{
    if (QThread::currentThread() == thread())
        release(chunk);
    else
        QWorkerThreadsAtExit::post([&] { emit emitPictureReleased(chunk, sourceOf(chunk).ticket); });
}

void QCommonRefreshThread::refreshData(IBaseChunk* chunk)
{
    QWorkerThreadsAtExit::post([&] { emit emitChunkRefreshed(chunk, sourceOf(chunk).ticket); });
}

void QCommonRefreshThread::onRefreshed(IBaseChunk* chunk, quint64 ticket)
{
    if (isQueued(chunk, ticket))
        onChunkRefreshed(chunk);
}

void QCommonRefreshThread::onChunkRefreshed(IBaseChunk* chunk)
{
    emit emitFinishRefresh(chunk->getIntValue(kIndexRowKey));
}

void QCommonRefreshThread::onPictureMade(IBaseChunk* chunk, quint64 ticket, QImage picture)
{
    // Released (and perhaps freed) before this came.
    if (!isQueued(chunk, ticket))
        return;
    auto* file = dynamic_cast<QBaseIOSFileNode*>(chunk);
    if (!file || !m_registry)
        return;
    if (picture.isNull()) {
        file->setIsCanPreview(false);
        return;
    }
    // A path from the parser, or a picture already made, stays.
    if (!file->GetImage().empty() || !file->getIsCanPreview())
        return;
    const quint64 id = m_registry->addImage(picture);
    m_pictures.insert(chunk, id);
    file->setImage(QTKViewImageRegistry::sourceText(id).toStdString());
}

void QCommonRefreshThread::onPictureLate(IBaseChunk* chunk, quint64 ticket)
{
    if (!isQueued(chunk, ticket))
        return;
    if (++m_lateTries[chunk] >= kMostLateTries) {
        m_lateTries.remove(chunk);
        onPictureMade(chunk, ticket, QImage());
        return;
    }
    waitForRetry(chunk, ticket);
}

void QCommonRefreshThread::waitForRetry(IBaseChunk* chunk, quint64 ticket)
{
    m_late.insert(chunk);
    QTimer::singleShot(kRetryAfterMs, this, [this, chunk, ticket] {
        // Released meanwhile (and perhaps freed): nothing to try.
        if (!m_late.remove(chunk) || !isQueued(chunk, ticket))
            return;
        requestAgain(chunk);
    });
}

void QCommonRefreshThread::onPictureReleased(IBaseChunk* chunk, quint64 ticket)
{
    if (isQueued(chunk, ticket))
        release(chunk);
}

void QCommonRefreshThread::release(IBaseChunk* chunk)
{
    m_late.remove(chunk);
    m_lateTries.remove(chunk);
    {
        const std::lock_guard<std::mutex> locker(m_lock);
        m_sources.remove(chunk);
    }
    removeThumbnailFile(chunk);
    const auto found = m_pictures.find(chunk);
    if (found == m_pictures.end())
        return;
    const quint64 id = found.value();
    m_pictures.erase(found);
    if (m_registry)
        m_registry->removeImage(id);
    if (chunk->GetImage() == QTKViewImageRegistry::sourceText(id).toStdString())
        chunk->setImage(std::string());
}
