#pragma once

#include "QBaseFunctionStartWgt.h"
#include "QBaseProgressWgt.h"

class QBackupChunk;
class QBackupFileListWgt;
class QBackupPreviewWgt;

// The common part of the two functions that start from a backup on the
// computer (Restore and Export): the backup list, the preview, the start page
// and the progress, success and fail pages, one shown at a time by the page
// state. The subclass makes the start and result pages, says what its start
// page needs and names the states and page slots for its function; the one
// implementation of them is here.
class QBackupFileFunctionWgt : public QBaseFunctionStartWgt
{
    Q_OBJECT
public:
    void updateToChange() override;
    void retranslateUi() override;
    void setFileDatas(std::vector<IBaseChunk*>* datas) override;
    void setBackupHistoryManager(QBackupHistoryManager* manager) override;
    void resetControlLocation() override;

    QBackupFileListWgt* fileListWgt() const { return m_fileListWgt; }
    QBackupPreviewWgt* previewWgt() const { return m_previewWgt; }
    int pageState() const { return m_state; }

public slots:
    void addBackupFile(QString path);
    void StopOperate() override;
    void showBackupFileList();
    void onBtnBack();
    void OnBtnRetry();
    void onBtnScan(bool encrypted, QString password);

protected:
    // The same numbers in both functions.
    enum PageState { PageList = 1, PagePreview = 2, PageStart = 3, PageProgress = 4, PageSuccess = 5, PageFail = 6 };

    void showPageState(int state);
    void showProgressPage();
    void showSuccessPage();
    void showFailPage();
    void showStartPage();
    // The list's start button: the whole backup, without the preview.
    void onBtnStart(bool encrypted, QString password);

    // The list and the preview are made here; the preview of the export has check boxes and totals.
    QBackupFileFunctionWgt(Wat_Ui::SelectedFunctionType function, QWidget* parent);

    // The pages of the subclass, wired into the flow; the order of the operate list follows.
    template <class Start, class Fail, class Progress, class Success>
    void setPages(Start* start, Fail* fail, Progress* progress, Success* success)
    {
        m_startWgt = start;
        m_failWgt = fail;
        m_progressWgt = progress;
        m_successWgt = success;
        connect(start, &Start::emitShowProgress, this, &QBackupFileFunctionWgt::showProgressPage, Qt::DirectConnection);
        connect(start, &Start::emitBackToStart, this, &QBackupFileFunctionWgt::showStartPage, Qt::DirectConnection);
        connect(start, &Start::emitShowSuccess, this, &QBackupFileFunctionWgt::showSuccessPage, Qt::DirectConnection);
        connect(start, &Start::emitShowFail, this, &QBackupFileFunctionWgt::showFailPage, Qt::DirectConnection);
        connect(start, &Start::emitProgressChange, progress, &QBaseProgressWgt::setProgress);
        connect(success, &Success::emitBtnDone, this, &QBackupFileFunctionWgt::showBackupFileList);
        wirePages();
    }

    // The chosen backup's path, device, time and size for the start page, and the password the list
    // obtained, blank for a plain backup.
    virtual void chooseBackup(const QBackupChunk& backup, const QString& password) = 0;
    // What the progress or success page shows of the run, before it is shown.
    virtual void prepareResultPage(int state) = 0;
    virtual void stopStartPage(bool byUser) = 0;
    virtual void retryStartPage() = 0;
    // Back at the list: the start page lets go of what it held of the closed preview.
    virtual void releaseStartPage() {}
    // Whether the run that failed found the backup's chat data damaged.
    virtual bool runFoundBackupDamaged() const = 0;
    // The list's title with the app's name already emphasised.
    virtual QString listTitle(const QString& app) const = 0;
    virtual QString startButtonText() const = 0;

private:
    void wirePages();
    // Stops the run as the user asked; false when it ended first and its page shows.
    bool stopRunByUser();
    void updateListTitle();
    // The password as the pages take it: blank for a plain backup.
    static QString givenPassword(bool encrypted, const QString& password);
    // Hands the backup selected in the list, if any, to the start page.
    QBackupChunk* chooseSelectedBackup(bool encrypted, const QString& password);
    void markChosenBackupDamaged();

    int m_state = 0;
    // The folder of the backup handed to the start page and the preview.
    QString m_chosenFolder;
    QBackupFileListWgt* m_fileListWgt = nullptr;
    QBackupPreviewWgt* m_previewWgt = nullptr;
    QBaseOperateWgt* m_startWgt = nullptr;
    QBaseTransferWgt* m_failWgt = nullptr;
    QBaseProgressWgt* m_progressWgt = nullptr;
    QBaseTransferWgt* m_successWgt = nullptr;
};
