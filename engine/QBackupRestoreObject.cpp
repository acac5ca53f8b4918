#include "QBackupRestoreObject.h"

#include "MMLog.h"
#include "QBackupDecryptObject.h"
#include "QChatAppCategory.h"
#include "QRunEndWait.h"
#include "QTKProjectPath.h"

namespace {

int restoreAppsOf(Wat_Ui::RecoveryAppTypes apps)
{
    const int flags = int(apps);
    if (flags == 0 || flags == -1)
        return 0;
    return flags & DEVT_APP_ALL;
}

bool isEndOfRestore(int code)
{
    return code == TK_ENGINE::RestoreFinished || code == TK_ENGINE::RestoreEnded || code == TK_ENGINE::RestoreFailed;
}

// The files the library's last failure on this thread could not read, by name.
QStringList lastUnreadableFiles(int error)
{
    QStringList names;
    const int count = error == DEVT_ERR_UNREADABLE_FILE ? devt_get_last_unreadable_file_count() : 0;
    for (int i = 0; i < count; ++i) {
        const QString path = QString::fromUtf8(devt_get_last_unreadable_file(i));
        names.append(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    }
    return names;
}

} // namespace

void backupRestoreProgressCb(int value, int /*filesDone*/, void* context)
{
    if (context)
        static_cast<QBackupRestoreObject*>(context)->onLibraryProgress(value);
}

const char* backupRestoreEventCb(int code, void* context)
{
    if (context)
        static_cast<QBackupRestoreObject*>(context)->onLibraryEvent(code);
    return nullptr;
}

QBackupRestoreObject::QBackupRestoreObject(QObject* parent)
    : QObject(parent)
    , m_decryptObject(new QBackupDecryptObject(this))
    , m_relay(this)
{
    // A partial app must never reach the phone.
    m_decryptObject->setWholeBackupRequired(true);
    connect(m_decryptObject, &QBackupDecryptObject::emitDecryptFinish, this, &QBackupRestoreObject::onDecryptFinish);
    connect(m_decryptObject, &QBackupDecryptObject::emitDecryptProgress, this,
            &QBackupRestoreObject::onDecryptProgeress);
}

QBackupRestoreObject::~QBackupRestoreObject()
{
    m_decryptObject->stopDecrypt();
    endRunningRestore();
    delete m_decryptObject;
    devt_backup_release(m_task);
}

bool QBackupRestoreObject::startRestore(devt_device_private* device, QString backupFolder,
                                        Wat_Ui::RecoveryAppTypes apps, QString decryptFolder, QString password)
{
    if (!device || backupFolder.isEmpty()) {
        MMLog("[UI] StartRestore Failed:param is empty.");
        return false;
    }
    // The decryption stops silently; the restore's signals end with the new run.
    m_decryptObject->stopDecrypt();
    m_decryptObject->wait();
    endRunningRestore();
    {
        std::unique_lock<std::mutex> lock(m_taskMutex);
        m_run = m_relay.beginRun();
    }

    m_device = device;
    noteFailure(DEVT_ERR_NONE);
    m_backupFolder = backupFolder;
    m_decryptFolder = decryptFolder;
    QTKProjectPath::formatPath(m_decryptFolder);
    m_apps = restoreAppsOf(apps);
    m_category = chatDataCategoryOf(Wat_Ui::RecoveryAppTypes(QFlag(m_apps)));
    if (!m_task)
        m_task = devt_backup_new(device);
    else
        devt_backup_set_device(m_task, device);
    MMLog("[UI] StartRestore Params: backupPath[%s], decryptPath[%s], category[%llu], app[%d].",
          m_backupFolder.toUtf8().constData(), m_decryptFolder.toUtf8().constData(), m_category, m_apps);

    m_decryptedFirst = !password.isEmpty();
    m_ownsDecryptedCopy = m_decryptedFirst && !QBackupDecryptObject::isDecrypted(m_decryptFolder);
    if (!m_decryptedFirst)
        return backupRestore(m_task, m_backupFolder, m_apps, QString());
    // The decryption worker keeps the password until its check; this object keeps none.
    m_decrypting = m_decryptObject->startDecrypt(m_backupFolder, m_decryptFolder, password, m_category);
    if (!m_decrypting)
        m_fullFolder = m_decryptObject->fullFolder();
    return m_decrypting;
}

bool QBackupRestoreObject::backupRestore(devt_backup_private* task, const QString& folder, int apps,
                                         const QString& second)
{
    {
        // Before the start: the run may end before the call returns.
        std::unique_lock<std::mutex> lock(m_taskMutex);
        m_taskRunning = true;
    }
    if (devt_backup_start_recovery(task, folder.toUtf8().constData(), second.toUtf8().constData(), apps,
                                   backupRestoreProgressCb, backupRestoreEventCb, this)) {
        MMLog("[UI] Start backup recovery device success.");
        // Before any event of the run, which all come queued.
        sendEvent(TK_ENGINE::RestoreChecking);
        return true;
    }
    const int error = devt_get_last_error();
    MMLog("[UI] Start backup recovery device failed: %d", error);
    noteFailure(error);
    std::unique_lock<std::mutex> lock(m_taskMutex);
    m_taskRunning = false;
    return false;
}

void QBackupRestoreObject::stopRestore()
{
    m_decryptObject->stopDecrypt();
    {
        std::unique_lock<std::mutex> lock(m_taskMutex);
        if (m_decrypting && !m_taskRunning) {
            // No library run will close this one: end it as a stopped library run ends.
            m_decrypting = false;
            m_relay.post(m_run, [this] {
                // The stopped decryption empties its folder on its own thread first.
                m_decryptObject->wait();
                discardDecryptedCopy();
                sendEvent(TK_ENGINE::RestoreEnded);
            });
            return;
        }
    }
    devt_backup_interrupt_tast(m_task, 0);
}

void QBackupRestoreObject::endRunningRestore()
{
    devt_backup_interrupt_tast(m_task, 0);
    std::unique_lock<std::mutex> lock(m_taskMutex);
    if (!waitForRunEnd(lock, m_taskEnded, m_taskRunning))
        MMLog("[UI] The interrupted restore did not end in time.");
}

void QBackupRestoreObject::noteFailure(int error)
{
    m_backupDamaged = error == DEVT_ERR_BAD_BACKUP;
    m_unreadableFiles.clear();
    m_fullFolder = error == DEVT_ERR_NO_SPACE ? chatDataCopyFolder() : QString();
}

void QBackupRestoreObject::discardDecryptedCopy()
{
    if (!m_ownsDecryptedCopy)
        return;
    m_ownsDecryptedCopy = false;
    QBackupDecryptObject::discard(m_decryptFolder);
}

void QBackupRestoreObject::sendEvent(int code)
{
    emit emitRestoreEvent(code);
}

void QBackupRestoreObject::sendProgress(int value)
{
    emit emitRestoreProgress(m_decryptedFirst ? TK_ENGINE::secondStepProgress(value) : value);
}

void QBackupRestoreObject::onDecryptFinish(bool ok)
{
    m_decrypting = false;
    // A restore needs the whole backup: one that lacks files is damaged.
    m_backupDamaged = !ok && m_decryptObject->foundDamage();
    m_unreadableFiles.clear();
    m_fullFolder = ok ? QString() : m_decryptObject->fullFolder();
    if (!ok || !backupRestore(m_task, m_decryptFolder, m_apps, QString())) {
        discardDecryptedCopy();
        emit emitDecryptFailed();
    }
}

void QBackupRestoreObject::onDecryptProgeress(int value)
{
    emit emitRestoreProgress(TK_ENGINE::firstStepProgress(value));
}

void QBackupRestoreObject::onLibraryProgress(int value)
{
    std::unique_lock<std::mutex> lock(m_taskMutex);
    m_relay.post(m_run, [this, value] { sendProgress(value); });
}

void QBackupRestoreObject::onLibraryEvent(int code)
{
    // The library's last error belongs to its thread, the one calling here.
    const int error = code == TK_ENGINE::RestoreFailed ? devt_get_last_error() : DEVT_ERR_NONE;
    const QStringList unreadable = lastUnreadableFiles(error);
    MMLog("[UI] QBackupRestoreObject Event Code: %d, ErrorCode: %d", code, error);
    std::unique_lock<std::mutex> lock(m_taskMutex);
    // Here, on the library's thread once it is done with the copy: the page hears of the end only after.
    if (isEndOfRestore(code))
        discardDecryptedCopy();
    m_relay.post(m_run, [this, code, error, unreadable] {
        noteFailure(error);
        m_unreadableFiles = unreadable;
        sendEvent(code);
    });
    if (isEndOfRestore(code)) {
        m_taskRunning = false;
        m_taskEnded.notify_all();
    }
}
