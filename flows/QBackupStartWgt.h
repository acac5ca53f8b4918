/*
 * Declares the Back up flow widget, which holds the start page that runs the backup and the pages
 * for progress, success and failure. The flow shows one page at a time, chosen by its state.
 */
#pragma once

#include "QBaseFunctionStartWgt.h"

class QBackupFailWgt;
class QBackupInitWgt;
class QBackupProgressWgt;
class QBackupSuccessWgt;

// The Back up function: its start, progress, success and failure pages, one
// shown at a time by the page state.
class QBackupStartWgt : public QBaseFunctionStartWgt
{
    Q_OBJECT
public:
    // Numbers of this flow only; QBackupFileFunctionWgt's PageState uses other values.
    enum BackupState { BackupStart = 1, BackupProgress = 2, BackupSuccess = 3, BackupFail = 4 };

    explicit QBackupStartWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void setDeviectListener(QDeviceListenerObject* listener) override;
    bool isRunning() override;
    void StopOperate() override;
    void setBackupHistoryManager(QBackupHistoryManager* manager) override;
    void resetControlLocation() override;

    QBackupInitWgt* startWgt() const { return m_startWgt; }
    QBackupProgressWgt* progressWgt() const { return m_progressWgt; }
    QBackupSuccessWgt* successWgt() const { return m_successWgt; }
    QBackupFailWgt* failWgt() const { return m_failWgt; }
    int backupState() const { return m_state; }
    void showBackupSate(int state);

public slots:
    void showBackupProgress();
    void showBackupSuccess();
    void showBackupFail();
    void showBackupStart();
    void onBtnBack();
    void OnBtnRetry();

private:
    void updateFailIssue();

    // 0 matches no state, so the first showBackupSate call always takes effect.
    int m_state = 0;
    QBackupInitWgt* m_startWgt;
    QBackupFailWgt* m_failWgt;
    QBackupProgressWgt* m_progressWgt;
    QBackupSuccessWgt* m_successWgt;
};
