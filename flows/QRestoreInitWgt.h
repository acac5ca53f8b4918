#pragma once

#include "QBaseStartWgt.h"

class QBackupRestoreObject;
class QLabel;
class QTKDeviceInfo;

// The Restore function's start page and the controller of a restore: it shows
// the chosen backup's facts, checks the destination device and writes the
// backup's app data onto it, decrypting an encrypted backup first.
class QRestoreInitWgt : public QBaseStartWgt
{
    Q_OBJECT
public:
    explicit QRestoreInitWgt(QWidget* parent = nullptr);
    ~QRestoreInitWgt() override;

    void retranslateUi();
    void setBackupFilePath(QString path, QString udid);
    // The name of the device the backup was made of, as the backup list shows it.
    void setBackupDeviceName(const QString& name);
    // Seconds since 1970 in 64 bits, so backups after 2038 keep their date.
    void setBackupFileInfo(qint64 time, unsigned long long size);
    // The password lives here only until the next backup is chosen; it is never logged.
    void setBackupEncrypted(bool encrypted, QString password);

    QLabel* sizeLabel() const { return m_sizeLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }

    void updateTitle() override;
    void refreshDeviceStateView() override;
    void resetControlLocation() override;

signals:
    // The engine confirmed a stop the user asked for.
    void emitRestoreStopped();

public slots:
    void onStartRestore();
    virtual void OnBtnRetry();
    void StopOperate(bool byUser) override;
    void onRestoreEvent(int code);
    void onRestoreProgress(int value);
    void onRestoreFailed();

private:
    void clearRun();
    // Starts the restore onto the device; a refusal ends the run.
    bool startRestoreOn(const QString& udid);
    void leaveAfterFailure();

    qint64 m_backupTime = 0;
    unsigned long long m_backupSize = 0;
    QString m_backupPath;
    QString m_backupUdid;
    QString m_backupDeviceName;
    QString m_password;
    // The device the last restore was started on, for its retry.
    QString m_runDevice;
    QLabel* m_sizeLabel;
    QLabel* m_timeLabel;
    QBackupRestoreObject* m_restorer;
};
