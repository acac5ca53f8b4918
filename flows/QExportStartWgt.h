#pragma once

#include "QBackupFileFunctionWgt.h"

class QExportFailWgt;
class QExportInitWgt;
class QExportProgressWgt;
class QExportSuccessWgt;

// The Export function: a backup on the computer, chosen in the list, written
// as HTML pages into a folder; the whole backup by categories, or what was
// ticked in the preview.
class QExportStartWgt : public QBackupFileFunctionWgt
{
    Q_OBJECT
public:
    explicit QExportStartWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    bool isRunning() override;

    QExportInitWgt* startWgt() const { return m_startWgt; }
    QExportProgressWgt* progressWgt() const { return m_progressWgt; }
    QExportSuccessWgt* successWgt() const { return m_successWgt; }
    QExportFailWgt* failWgt() const { return m_failWgt; }

    enum ExportState {
        ExportList = PageList,
        ExportPreview = PagePreview,
        ExportStart = PageStart,
        ExportProgress = PageProgress,
        ExportSuccess = PageSuccess,
        ExportFail = PageFail
    };
    void showExportSate(ExportState state) { showPageState(state); }
    ExportState exportState() const { return ExportState(pageState()); }

public slots:
    void showExportStart() { showStartPage(); }
    void showExportProgress() { showProgressPage(); }
    void showExportSuccess() { showSuccessPage(); }
    void showExportFail() { showFailPage(); }
    // The list's start button: the whole backup, without the preview.
    void onBtnExport(bool encrypted, QString password) { onBtnStart(encrypted, password); }
    // From the preview: what was ticked there is exported.
    void onBtnExport();

protected:
    void chooseBackup(const QBackupChunk& backup, const QString& password) override;
    void prepareResultPage(int state) override;
    void stopStartPage(bool byUser) override;
    void retryStartPage() override;
    bool runFoundBackupDamaged() const override;
    void releaseStartPage() override;
    QString listTitle(const QString& app) const override;
    QString startButtonText() const override;

private:
    QExportInitWgt* m_startWgt;
    QExportFailWgt* m_failWgt;
    QExportProgressWgt* m_progressWgt;
    QExportSuccessWgt* m_successWgt;
};
