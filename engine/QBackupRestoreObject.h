#pragma once

#include <condition_variable>
#include <mutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include "QEngineDefine.h"
#include "QRunRelay.h"
#include "ravel_device.h"

class QBackupDecryptObject;

// Writes the chat-app data of a backup folder onto a connected iOS device
// through the device library's restore. With a password the backup is first
// decrypted into a work folder and restored from there. Progress of both steps
// runs on one scale of 0..10000; the library's callbacks reach the receivers
// on this object's thread while their run is the current one.
class QBackupRestoreObject : public QObject
{
    Q_OBJECT

public:
    explicit QBackupRestoreObject(QObject* parent = nullptr);
    ~QBackupRestoreObject() override;

    // Stops a restore under way and waits for it to end, then restores
    // backupFolder onto the device; with a password it first decrypts into
    // decryptFolder. The outcome arrives as events, or as emitDecryptFailed.
    bool startRestore(devt_device_private* device, QString backupFolder, Wat_Ui::RecoveryAppTypes apps,
                      QString decryptFolder, QString password);
    // One start of the library's restore of folder.
    bool backupRestore(devt_backup_private* task, const QString& folder, int apps, const QString& second);
    // A stopped restore ends with TK_ENGINE::RestoreEnded, also while it is still decrypting;
    // once TK_ENGINE::RestoreWriting came the restore goes on to its finish or failure.
    void stopRestore();
    // The last run failed because the backup is damaged (its chat database
    // missing, cut short or unreadable; an encrypted one's files lacking):
    // nothing reached the device. Valid from its failure's signal on.
    bool backupDamaged() const { return m_backupDamaged; }
    // The names of the files (photos, videos, …) the last run could not read from
    // the backup, its chat databases whole: it failed and nothing reached the
    // device. Empty when it failed otherwise. Valid as backupDamaged.
    QStringList unreadableFiles() const { return m_unreadableFiles; }
    // The folder whose disk had no room when the last run failed: the
    // temporary folder the library's check copies the chat database into, or
    // the folder of the decrypted copy; empty when it failed otherwise. Valid
    // as backupDamaged, and from startRestore's false on.
    QString fullFolder() const { return m_fullFolder; }

    void sendEvent(int code);
    // Emits a library value of the restore on the common scale.
    void sendProgress(int value);

signals:
    void emitRestoreEvent(int code);
    void emitRestoreProgress(int value);
    // The decryption failed, or the restore after it could not start.
    void emitDecryptFailed();

public slots:
    void onDecryptFinish(bool ok);
    void onDecryptProgeress(int value);

private:
    friend void backupRestoreProgressCb(int value, int filesDone, void* context);
    friend const char* backupRestoreEventCb(int code, void* context);

    void onLibraryProgress(int value);
    void onLibraryEvent(int code);
    // Interrupts the library's restore and waits for its closing event.
    void endRunningRestore();
    // Takes the cause of a failure from the library's error code.
    void noteFailure(int error);
    // Removes the decrypted copy this run made: plain chats live only as long as their run.
    void discardDecryptedCopy();

    QBackupDecryptObject* m_decryptObject;
    bool m_decryptedFirst = false;
    // The run decrypts into a folder no other run (a preview) holds a copy in.
    bool m_ownsDecryptedCopy = false;
    // The decryption step runs and has not handed over to the library yet.
    bool m_decrypting = false;
    bool m_backupDamaged = false;
    QStringList m_unreadableFiles;
    QString m_fullFolder;
    int m_apps = 0;
    QString m_backupFolder;
    QString m_decryptFolder;
    unsigned long long m_category = 0;
    devt_device_private* m_device = nullptr;
    devt_backup_private* m_task = nullptr;

    std::mutex m_taskMutex;
    std::condition_variable m_taskEnded;
    bool m_taskRunning = false;
    QRunRelay m_relay;
    // The run the library's callbacks report for, under the task mutex.
    quint64 m_run = 0;
};

// The callbacks handed to the device library; context is the worker.
void backupRestoreProgressCb(int value, int filesDone, void* context);
const char* backupRestoreEventCb(int code, void* context);
