/*
 * Runs one shared deletion worker over a queue of folders. addFolderPath keeps only paths inside
 * the application-data folder, appends them under the mutex and starts a thread unless one is
 * serving; OnExecute takes them in order and deletes each. m_serving marks a thread taking from
 * the queue, and m_running counts threads not yet returned, which getIsComplete and
 * releaseClearObject read.
 */
#include "QClearDirListThread.h"

#include "MMLog.h"
#include "QFileUtil.h"
#include "QTKProjectPath.h"
#include "QUiCommonInterface.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

QClearDirListThread* QClearDirListThread::s_clearObject = nullptr;

namespace {

constexpr long long kIdlePollMicroseconds = 10000;

bool isSameOrBelow(const QString& path, const QString& folder)
{
    // The added slash keeps a sibling such as /data/app2 from passing as inside /data/app.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The path with its longest existing head resolved through its links.
QString resolvedExistingPart(const QString& path)
{
    QString head = path;
    QString missingTail;
    // For /a/b/c with only /a present, head ends as /a and missingTail as /b/c.
    while (!QFileInfo::exists(head) && head != QDir::rootPath()) {
        const QFileInfo part(head);
        missingTail = QLatin1Char('/') + part.fileName() + missingTail;
        head = part.absolutePath();
    }
    const QString resolved = QFileInfo(head).canonicalFilePath();
    return resolved.isEmpty() ? QString() : QDir::cleanPath(resolved + missingTail);
}

bool isMissing(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    // A dangling link counts as present, so the link itself is still deleted.
    return !info.exists() && !info.isSymLink();
}

} // namespace

QClearDirListThread* QClearDirListThread::getClearObject()
{
    if (!s_clearObject)
        s_clearObject = new QClearDirListThread;
    return s_clearObject;
}

void QClearDirListThread::releaseClearObject()
{
    if (!s_clearObject)
        return;
    // A thread still deleting keeps its object: it ends once its queue is empty.
    if (s_clearObject->getIsComplete())
        delete s_clearObject;
    else
        s_clearObject->stopClear();
    s_clearObject = nullptr;
}

// Only the parent is resolved, so the application-data folder itself is refused: /data/app has
// parent /data, which is not at or below /data/app.
bool QClearDirListThread::isInsideAppData(const QString& path)
{
    const QString appData = QFileInfo(QTKProjectPath::getAppDataPath(QString(), QString())).canonicalFilePath();
    const QString cleaned = QDir::cleanPath(path);
    const QFileInfo target(cleaned);
    if (appData.isEmpty() || !target.isAbsolute() || target.fileName() == QLatin1String(".."))
        return false;
    // The parent with its links resolved, as far as it exists; the rest cannot lead anywhere else.
    return isSameOrBelow(resolvedExistingPart(target.absolutePath()), appData);
}

bool QClearDirListThread::addFolderPath(const QString& path)
{
    return addFolderPath(QStringList(path));
}

bool QClearDirListThread::addFolderPath(const QStringList& paths)
{
    bool allTaken = true;
    QStringList taken;
    for (const QString& path : paths) {
        if (isInsideAppData(path)) {
            // A folder that was never made has nothing to delete.
            if (!isMissing(path))
                taken << path;
        } else {
            allTaken = false;
            MMLog("[UI] Clean-up refused a folder outside the application data: %s", path.toUtf8().constData());
        }
    }
    // Missing folders are skipped without making the result false.
    if (taken.isEmpty())
        return allTaken;
    QMutexLocker lock(&m_mutex);
    m_folders << taken;
    startIfIdle();
    return allTaken;
}

void QClearDirListThread::startIfIdle()
{
    if (m_serving)
        return;
    // A stop left from an earlier thread would otherwise end the new one as soon as the queue
    // empties.
    m_stop = false;
    // Counted before the start so getIsComplete cannot read 0 while the thread begins.
    ++m_running;
    m_serving = startThread();
    if (!m_serving) {
        --m_running;
        MMLog("[UI] Clean-up thread could not be started");
    }
}

void QClearDirListThread::canFinishThread()
{
    QMutexLocker lock(&m_mutex);
    if (m_folders.isEmpty())
        m_stop = true;
}

void QClearDirListThread::stopClear()
{
    m_stop = true;
}

bool QClearDirListThread::getIsComplete() const
{
    return m_running == 0;
}

void QClearDirListThread::OnExecute()
{
    for (;;) {
        QString folder;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_folders.isEmpty()) {
                folder = m_folders.takeFirst();
            } else if (m_stop) {
                // Paths queued from now on start a new thread.
                m_serving = false;
                break;
            }
        }
        // Deletion runs outside the lock so queuing is not held up by a large folder; with nothing
        // taken and no stop, the thread waits the poll interval and looks again.
        if (folder.isEmpty())
            QUiCommonInterface::Sleep(kIdlePollMicroseconds);
        else
            QFileUtil::clearFolder(folder, true);
    }
    --m_running;
}
