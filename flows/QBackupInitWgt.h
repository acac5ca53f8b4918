#pragma once

#include "QBaseStartWgt.h"

class IBaseChunk;
class QBackupHistoryManager;
class QBackupSynchronizerObject;
class QScanBackupObject;
class QTKDeviceInfo;

// The Back up function's start page and the controller of a backup: it backs
// up the chosen device into a new folder, reads the folder back as backup
// records, keeps them in the history and announces them.
class QBackupInitWgt : public QBaseStartWgt
{
    Q_OBJECT
public:
    explicit QBackupInitWgt(QWidget* parent = nullptr);
    ~QBackupInitWgt() override;

    void retranslateUi();
    void setHistoryManager(QBackupHistoryManager* manager);
    QString backupFolder() const { return m_backupFolder; }
    // The last run's backup held no chats of the app.
    bool foundNoChats() const { return m_foundNoChats; }

    void updateTitle() override;
    void refreshDeviceStateView() override;
    void resetControlLocation() override;

signals:
    void emitNewBackup(IBaseChunk* chunk);

public slots:
    void onStartBackup();
    virtual void OnBtnRetry();
    void StopOperate(bool byUser) override;
    void StopSynchronizer();
    void onSynchronizerEvent(int code);
    void onSynchronizerProgress(int value);
    void onSynchronizerFinish(bool ok);
    void onSynchronizerPassword(int result) override;
    void scanedBackupFile(IBaseChunk* chunk);
    void scanedBackupFinish(bool ok);

private:
    // Forgets the folder and the flags of the last run.
    void clearRun();
    void startBackupOf(const QString& udid);
    void leaveAfterFailure();
    // A backup that gave no record is of no use and known to no list: it goes.
    void discardUnrecordedBackup();

    QBackupSynchronizerObject* m_synchronizer;
    QScanBackupObject* m_scanner;
    QString m_backupFolder;
    // The device the last backup was started on, for its retry.
    QString m_runDevice;
    QBackupHistoryManager* m_history = nullptr;
    // The last scan reported at least one backup record.
    bool m_foundBackup = false;
    bool m_foundNoChats = false;
};
