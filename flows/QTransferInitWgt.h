#pragma once

#include "QBaseStartWgt.h"

class QBackupRestoreObject;
class QBackupSynchronizerObject;
class QShowComboBox;
class QTwoDeviceWgt;

// The start page of the Transfer function and the controller of a run: the
// source and destination combos over the device pair, the checks before a run,
// then a backup of the source into a new folder (0..50 %) and its restore onto
// the destination (50..100 %).
class QTransferInitWgt : public QBaseStartWgt
{
    Q_OBJECT

public:
    explicit QTransferInitWgt(QWidget* parent = nullptr);
    ~QTransferInitWgt() override;

    void retranslateUi();
    QString getSourceDeviceName();
    QString getTargetDeviceName();
    QBackupSynchronizerObject* getSynchronizerObj() const { return m_synchronizer; }
    // The folder the current run backs up into and restores from.
    QString backupFolder() const { return m_backupFolder; }

    QShowComboBox* sourceCombo() const { return m_sourceCombo; }
    QShowComboBox* targetCombo() const { return m_targetCombo; }
    QTwoDeviceWgt* devicePair() const { return m_pair; }
    QString chosenSource() const { return m_chosenSource; }
    QString chosenTarget() const { return m_chosenTarget; }

signals:
    // A run succeeded: its backup stays in the folder, to be listed.
    void emitNewBackupFolder(QString folder);

public slots:
    void StopOperate(bool byUser) override;
    void onDeviceStateChange() override;
    void onSynchronizerPassword(int result) override;
    void onDeviceDisConnect(QString udid) override;
    void refreshComboxText() override;
    void refreshDeviceStateView() override;
    void updateTitle() override;
    void resetControlLocation() override;
    virtual void OnBtnRetry();

    void onStartTransfer();
    void onStartRestore();
    void onComboboxChange(int index);
    void onDeviceSwap();
    void onSynchronizerProgress(int value);
    void onSynchronizerEvent(int event);
    void StopSynchronizer();
    void onSynchronizerFinish(bool ok);
    void onRestoreProgress(int value);
    void onRestoreEvent(int event);
    void onRestoreFinish(bool ok);

private:
    // "Source: name", with the blank a half-width colon needs.
    static QString captioned(const QString& caption, const QString& text);
    // Takes the run's devices from the combos; false (after telling the user) without two.
    bool takeRunDevices();
    // Shows the progress page and starts the backup of the source into a new folder.
    void startBackupStep();
    // A step that ended without success: the start page when the user stopped, else the fail page.
    void endUnsuccessful();
    // Deletes the run's backup (links removed, never followed) and its dated folder.
    void discardRunBackup();

    QShowComboBox* m_sourceCombo;
    QShowComboBox* m_targetCombo;
    QTwoDeviceWgt* m_pair;
    QString m_runSource;
    QString m_runTarget;
    QString m_chosenSource;
    QString m_chosenTarget;
    QBackupSynchronizerObject* m_synchronizer = nullptr;
    QBackupRestoreObject* m_restorer = nullptr;
    QString m_backupFolder;
    QString m_backupPath;  // the run's dated folder, which holds the backup folder
};
