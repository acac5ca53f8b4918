/*
 * Runs one chat-app backup at a time through the device library's backup task, and turns the
 * task's callbacks, which arrive on the library's thread, into signals posted through the run
 * relay. One mutex guards the stopped flag, the running flag, the run id and both password copies.
 * One condition variable wakes both the password wait and the wait for a run's end. Each start
 * first ends the running backup and waits for it, then begins a new run id and starts the library.
 * An end event clears the running flag and wipes the password.
 */
#include "QBackupSynchronizerObject.h"

#include "MMLog.h"
#include "QTKDeviceInfo.h"
#include "QSecretText.h"
#include "QRunEndWait.h"
#include "QTKProjectPath.h"

namespace {

// The library keeps the password of the backup in memory so that restoring it later in
// this process needs no second question.
constexpr int kBackupOptions = DEVT_BACKUP_KEEP_PASSWORD;

// The library's app mask: WhatsApp and WhatsApp Business always go together; no app or
// every bit means every app.
int appMaskOf(Wat_Ui::RecoveryAppTypes apps)
{
    const int flags = int(apps);
    if (flags == 0 || flags == -1)
        return 0;
    const int whatsApps = int(Wat_Ui::WhatsApp) | int(Wat_Ui::WhatsAppBusiness);
    const int others = int(Wat_Ui::Kik) | int(Wat_Ui::Line) | int(Wat_Ui::Viber);
    // For example, WhatsApp alone gives both WhatsApp bits, Line alone gives just Line, and any
    // bit outside the five apps is dropped.
    return (flags & others) | ((flags & whatsApps) ? whatsApps : 0);
}

bool isEndOfBackup(int code)
{
    // Each of these codes closes a run: onLibraryEvent clears the running flag, wipes the password
    // and wakes endRunningBackup on them.
    return code == TK_ENGINE::BackupFinished || code == TK_ENGINE::BackupEnded || code == TK_ENGINE::BackupFailed
        || code == TK_ENGINE::BackupDiskFull;
}

} // namespace

void backupSynchronizerProgressCb(int value, int /*filesDone*/, void* context)
{
    if (context)
        static_cast<QBackupSynchronizerObject*>(context)->onLibraryProgress(value);
}

const char* backupSynchronizerEventCb(int code, void* context)
{
    return context ? static_cast<QBackupSynchronizerObject*>(context)->onLibraryEvent(code) : nullptr;
}

QBackupSynchronizerObject::QBackupSynchronizerObject(QObject* parent)
    : QObject(parent)
    , m_relay(this)
{
}

QBackupSynchronizerObject::~QBackupSynchronizerObject()
{
    // The running backup is interrupted and waited for before its task is released.
    endRunningBackup();
    if (m_task)
        devt_backup_release(m_task);
    std::unique_lock<std::mutex> lock(m_mutex);
    wipePasswordLocked();
}

bool QBackupSynchronizerObject::startBackup(QTKDeviceInfo* device, QString folder, Wat_Ui::RecoveryAppTypes apps)
{
    if (!device || folder.isEmpty())
        return false;
    // Ending first also wakes a callback blocked on the password request; it returns no password
    // because m_stopped is set.
    endRunningBackup();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        wipePasswordLocked();
        // The new run starts unstopped, so its BackupFinished counts as finished and its password
        // request waits.
        m_stopped = false;
        // A new run id: events the old run posted but not yet delivered are no longer emitted.
        m_run = m_relay.beginRun();
    }
    if (!m_task)
        m_task = devt_backup_new(device->deviceObject());
    else
        devt_backup_set_device(m_task, device->deviceObject());

    QTKProjectPath::formatPath(folder);
    m_folder = folder;
    const QByteArray path = folder.toUtf8();
    if (startLibraryBackup(path, appMaskOf(apps)))
        return true;
    // The retry happens only when exactly one WhatsApp app was asked for and is not installed. The
    // first try used the paired mask; the second passes just the requested app's bit.
    const int flags = int(apps);
    if (devt_get_last_error() == DEVT_ERR_APP_NOT_INSTALLED
        && (flags == Wat_Ui::WhatsApp || flags == Wat_Ui::WhatsAppBusiness)) {
        MMLog("[UI] WhatsApp or WhatsApp Business not found, restart.");
        if (startLibraryBackup(path, flags))
            return true;
    }
    MMLog("[UI] startBackup Failed: %d", devt_get_last_error());
    return false;
}

bool QBackupSynchronizerObject::startLibraryBackup(const QByteArray& folder, int apps)
{
    MMLog("[UI] startBackup Params: Outpath[%s], Decrypt[%d], app[%d].", folder.constData(), kBackupOptions, apps);
    {
        // Before the start: the run may end before the call returns.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_running = true;
    }
    const bool started = devt_backup_start_backup(m_task, folder.constData(), kBackupOptions, apps,
                                                  backupSynchronizerProgressCb, backupSynchronizerEventCb, this);
    if (!started) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A refused start sends no end event, so the flag is cleared here; otherwise
        // endRunningBackup would wait for an event that never comes.
        m_running = false;
    }
    return started;
}

// Stops the run and waits for its closing event, so that its password request never
// takes the next password; the next start ends the run's signals.
void QBackupSynchronizerObject::endRunningBackup()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Set and signalled before the interrupt, so a callback blocked in waitForPassword returns
        // and the run can reach its end event.
        m_stopped = true;
        m_stateChanged.notify_all();
    }
    devt_backup_interrupt_tast(m_task, 0);
    std::unique_lock<std::mutex> lock(m_mutex);
    // When the wait runs out, only a log line is written and the caller goes on.
    if (!waitForRunEnd(lock, m_stateChanged, m_running))
        MMLog("[UI] The interrupted backup did not end in time.");
}

void QBackupSynchronizerObject::stopBackup()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // This stays set until the next start, so a later BackupFinished of this run is reported
        // as BackupEnded.
        m_stopped = true;
        m_stateChanged.notify_all();
    }
    devt_backup_interrupt_tast(m_task, 0);
}

void QBackupSynchronizerObject::setPassword(const QString& password)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The old value is wiped before it is replaced. The notify wakes a pending password request.
    QSecretText::wipe(m_password);
    m_password = password;
    m_stateChanged.notify_all();
}

QString QBackupSynchronizerObject::getPassword()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_password;
}

bool QBackupSynchronizerObject::isStopped()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_stopped;
}

void QBackupSynchronizerObject::sendEvent(int code)
{
    emit emitSynchronizerEvent(code);
}

void QBackupSynchronizerObject::sendProgress(int value)
{
    emit emitSynchronizerProgress(value);
}

void QBackupSynchronizerObject::onLibraryProgress(int value)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_relay.post(m_run, [this, value] { sendProgress(value); });
}

const char* QBackupSynchronizerObject::onLibraryEvent(int code)
{
    // The library's last error belongs to its thread, the one calling here.
    const int error = code == TK_ENGINE::BackupFailed ? devt_get_last_error() : DEVT_ERR_NONE;
    // A failure for lack of disk room is reported as its own end code instead of BackupFailed.
    if (error == DEVT_ERR_NO_SPACE)
        code = TK_ENGINE::BackupDiskFull;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A backup the user stopped never counts as finished.
        if (code == TK_ENGINE::BackupFinished && m_stopped)
            code = TK_ENGINE::BackupEnded;
        // Posted under the lock with the current run id, so the event is dropped if a new run has
        // begun in startBackup.
        m_relay.post(m_run, [this, code] { sendEvent(code); });
    }
    if (error != DEVT_ERR_NONE)
        MMLog("[UI] QBackupSynchronizerObject Event Failed, ErrorCode: %d", error);
    else
        MMLog("[UI] QBackupSynchronizerObject Event Code: %d", code);
    if (isEndOfBackup(code)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        wipePasswordLocked();
        m_running = false;
        m_stateChanged.notify_all();
        return nullptr;
    }
    if (code == TK_ENGINE::BackupWrongPassword) {
        // The library asks again: the next request waits for a new password.
        std::unique_lock<std::mutex> lock(m_mutex);
        wipePasswordLocked();
        return nullptr;
    }
    // The returned pointer reaches the library as the password. Every other code returns nullptr.
    return code == TK_ENGINE::BackupNeedPassword ? waitForPassword() : nullptr;
}

const char* QBackupSynchronizerObject::waitForPassword()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Blocks the library's thread until a password is set or the run is stopped.
    while (!m_stopped && m_password.isEmpty())
        m_stateChanged.wait(lock);
    if (m_stopped)
        return nullptr;
    QSecretText::wipe(m_passwordBuffer);
    // The copy belongs to this object because the library reads the pointer after the callback
    // returns. It stays valid until the next wipe.
    m_passwordBuffer = m_password.toUtf8();
    return m_passwordBuffer.constData();
}

void QBackupSynchronizerObject::wipePasswordLocked()
{
    // Callers must already hold m_mutex.
    QSecretText::wipe(m_password);
    QSecretText::wipe(m_passwordBuffer);
}
