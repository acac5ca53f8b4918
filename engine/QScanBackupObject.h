#pragma once

#include <QString>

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
    void stopScan();
    // The last scan found no backup of the app.
    bool isNoAppData() const;

signals:
    // One new QBackupChunk per backup; the receiver owns it.
    void emitScanBackupFile(IBaseChunk* chunk);
    void emitScanFinish(bool ok);

protected:
    void run() override;

private:
    bool startLibraryScan(devdata_backup_info_array_t* result);
    void reportBackups(const devdata_backup_info_array_t* result);
    QBackupChunk* readBackupInfo(const devdata_backup_info_t* info) const;
    void sendBackup(QBackupChunk* chunk);
    void sendFinish(bool ok);

    std::atomic<bool> m_noAppData{false};
    bool m_defaultFolder = false;
    QString m_folder;
    Wat_Ui::RecoveryAppType m_app = Wat_Ui::WhatsApp;
    devdata_scanner_t* m_scanner;
};
