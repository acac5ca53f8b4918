#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <string>

#include "IBaseChunk.h"
#include "QEngineDefine.h"
#include "QPollingWorkerThread.h"
#include "ravel_chat_data.h"

class QBackupChunk;

// Finds the device backups that hold data of one chat app, in the system's
// default backup folder or under a chosen folder, on its own thread, and
// reports each as a QBackupChunk.
class QScanBackupObject : public QPollingWorkerThread
{
    Q_OBJECT

public:
    explicit QScanBackupObject(QObject* parent = nullptr);
    ~QScanBackupObject() override;

    // Stops a scan under way, then scans folder, or the default backup folder
    // when it is empty. False when the library takes no scan for the app.
    bool startScan(QString folder, Wat_Ui::RecoveryAppType app);
    // The same over several folders in turn, in one run with one finish.
    bool startScan(const QStringList& folders, Wat_Ui::RecoveryAppType app);
    void stopScan();
    // The last scan found no backup of the app in any of its folders.
    bool isNoAppData() const;

signals:
    // One new QBackupChunk per backup; the receiver owns it.
    void emitScanBackupFile(IBaseChunk* chunk);
    void emitScanFinish(bool ok);

protected:
    void run() override;

private:
    // false when the folder's scan failed or was stopped.
    bool scanFolder(const QString& folder, devdata_backup_info_array_t* result);
    bool startLibraryScan(const QString& folder, devdata_backup_info_array_t* result);
    // The number of backups reported.
    uint32_t reportBackups(const devdata_backup_info_array_t* result);
    QBackupChunk* readBackupInfo(const devdata_backup_info_t* info) const;
    void sendBackup(QBackupChunk* chunk);
    void sendFinish(bool ok);

    std::atomic<bool> m_noAppData{false};
    // An empty entry stands for the default backup folder.
    QStringList m_folders;
    Wat_Ui::RecoveryAppType m_app = Wat_Ui::WhatsApp;
    devdata_scanner_t* m_scanner;
};
