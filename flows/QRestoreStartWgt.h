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
    void showRestoreSate(int state) { showPageState(state); }

public slots:
    // From the preview: the whole backup is restored.
    void onBtnRestore();

protected:
    void chooseBackup(const QBackupChunk& backup, const QString& password) override;
    void prepareResultPage(int state) override;
    void stopStartPage(bool byUser) override;
    void retryStartPage() override;
    QString listTitle(const QString& app) const override;
    QString startButtonText() const override;

private:
    QRestoreInitWgt* m_startWgt;
    QRestoreFailWgt* m_failWgt;
    QRestoreProgressWgt* m_progressWgt;
    QRestoreSuccessWgt* m_successWgt;
};
