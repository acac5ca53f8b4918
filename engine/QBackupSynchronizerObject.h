#pragma once

#include <QByteArray>
#include <condition_variable>
#include <mutex>
#include <QObject>
#include <QString>

#include "QEngineDefine.h"
#include "QRunRelay.h"
#include "ravel_device.h"

class QTKDeviceInfo;

// Backs up the data of chat apps from a connected iOS device into a folder through the
// device library's backup task. The library runs the backup on its own thread; its
// callbacks become the signals below, emitted on this object's thread while their run is
// the current one. When the library asks for the backup password the callback waits
// until setPassword or stopBackup; after a wrong one it waits for a new one.
class QBackupSynchronizerObject : public QObject
{
    Q_OBJECT

public:
    explicit QBackupSynchronizerObject(QObject* parent = nullptr);
    ~QBackupSynchronizerObject() override;

    // Stops a backup that runs, then starts one into folder; the outcome arrives as
    // events. False when the device or folder is missing or the library refuses.
    bool startBackup(QTKDeviceInfo* device, QString folder, Wat_Ui::RecoveryAppTypes apps);
    // A stopped backup ends with TK_ENGINE::BackupEnded while isStopped() is true.
    void stopBackup();
    // The folder the last start wrote into: the one whose disk had no room
    // when its run ends with TK_ENGINE::BackupDiskFull.
    QString folder() const { return m_folder; }
    void setPassword(const QString& password);
    QString getPassword();
    bool isStopped();

    void sendEvent(int code);
    void sendProgress(int value);

signals:
    void emitSynchronizerEvent(int code);
    void emitSynchronizerProgress(int value);

private:
    friend void backupSynchronizerProgressCb(int value, int filesDone, void* context);
    friend const char* backupSynchronizerEventCb(int code, void* context);

    bool startLibraryBackup(const QByteArray& folder, int apps);
    void endRunningBackup();
    void onLibraryProgress(int value);
    const char* onLibraryEvent(int code);
    const char* waitForPassword();
    void wipePasswordLocked();

    QString m_folder;
    std::mutex m_mutex;
    bool m_stopped = true;
    QString m_password;
    devt_backup_private* m_task = nullptr;
    // Wakes the password wait and the wait for a run to end.
    std::condition_variable m_stateChanged;
    bool m_running = false;
    // The run the callbacks report for; a new start ends the old run's signals.
    QRunRelay m_relay;
    quint64 m_run = 0;
    // The password as the library reads it, after the callback has returned.
    QByteArray m_passwordBuffer;
};

// The callbacks handed to the device library; context is the worker.
void backupSynchronizerProgressCb(int value, int filesDone, void* context);
const char* backupSynchronizerEventCb(int code, void* context);
