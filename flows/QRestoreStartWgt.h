#pragma once

#include "QBackupFileFunctionWgt.h"

class QRestoreFailWgt;
class QRestoreInitWgt;
class QRestoreProgressWgt;
class QRestoreSuccessWgt;

// The Restore function: a backup on the computer, chosen in the list and
// perhaps previewed, written onto a device.
class QRestoreStartWgt : public QBackupFileFunctionWgt
{
    Q_OBJECT
public:
    explicit QRestoreStartWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void setDeviectListener(QDeviceListenerObject* listener) override;
    bool isRunning() override;

    QRestoreInitWgt* startWgt() const { return m_startWgt; }
    QRestoreProgressWgt* progressWgt() const { return m_progressWgt; }
    QRestoreSuccessWgt* successWgt() const { return m_successWgt; }
    QRestoreFailWgt* failWgt() const { return m_failWgt; }

    enum RestoreState {
        RestoreList = PageList,
        RestorePreview = PagePreview,
        RestoreStart = PageStart,
        RestoreProgress = PageProgress,
        RestoreSuccess = PageSuccess,
        RestoreFail = PageFail
    };
    void showRestoreSate(RestoreState state) { showPageState(state); }
    RestoreState restoreState() const { return RestoreState(pageState()); }

public slots:
    void showRestoreStart() { showStartPage(); }
    void showRestoreProgress() { showProgressPage(); }
    void showRestoreSuccess() { showSuccessPage(); }
    void showRestoreFail() { showFailPage(); }
    // The list's start button: the whole backup, without the preview.
    void onBtnRestore(bool encrypted, QString password) { onBtnStart(encrypted, password); }
    // From the preview: the whole backup is restored.
    void onBtnRestore();

protected:
    void chooseBackup(const QBackupChunk& backup, const QString& password) override;
    void prepareResultPage(int state) override;
    void stopStartPage(bool byUser) override;
    void retryStartPage() override;
    bool runFoundBackupDamaged() const override;
    QString listTitle(const QString& app) const override;
    QString startButtonText() const override;

private:
    // The fail page says why the last run failed (a damaged backup, say).
    void updateFailIssue();

    QRestoreInitWgt* m_startWgt;
    QRestoreFailWgt* m_failWgt;
    QRestoreProgressWgt* m_progressWgt;
    QRestoreSuccessWgt* m_successWgt;
};
