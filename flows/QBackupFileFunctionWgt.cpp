/*
 * Runs the backup-file function: a list of backups beside the function bar, then preview, start,
 * progress, success and fail pages, of which showPageState shows one at a time. Start and Scan on
 * the list choose the selected backup and remember its folder, so that a run or preview that finds
 * it damaged can mark it in the list. Back and window close first stop a running job, then choose
 * the next page from the one the user is on.
 */
#include "QBackupFileFunctionWgt.h"

#include "QAppNaming.h"
#include "QBackupChunk.h"
#include "QBackupFileListWgt.h"
#include "QBackupPreviewWgt.h"
#include "QFunctionVBarWgt.h"
#include "QRichTextName.h"

namespace {

// The list begins 5 pixels to the right of the 84-pixel bar (89 - 84).
constexpr int kBarWidth = 84;
constexpr int kListX = 89;

} // namespace

QBackupFileFunctionWgt::QBackupFileFunctionWgt(Wat_Ui::SelectedFunctionType function, QWidget* parent)
    : QBaseFunctionStartWgt(parent)
    , m_fileListWgt(new QBackupFileListWgt(this))
    , m_previewWgt(new QBackupPreviewWgt(this))
{
    // Only the Export function shows the preview's recovery choice.
    m_previewWgt->showRecoveryModel(function == Wat_Ui::Function_Export);
    getVBarWgt()->setSelectedFunction(function);
}

void QBackupFileFunctionWgt::wirePages()
{
    // Every page gets the same Back handler and starts hidden; only the list is shown again at the
    // end.
    for (QBaseOperateWgt* page : {m_startWgt, static_cast<QBaseOperateWgt*>(m_failWgt),
                                  static_cast<QBaseOperateWgt*>(m_progressWgt),
                                  static_cast<QBaseOperateWgt*>(m_successWgt),
                                  static_cast<QBaseOperateWgt*>(m_previewWgt),
                                  static_cast<QBaseOperateWgt*>(m_fileListWgt)}) {
        appendOperate(page);
        connect(page, &QBaseOperateWgt::emitBack, this, &QBackupFileFunctionWgt::onBtnBack);
        page->hide();
    }
    connect(m_successWgt, &QBaseTransferWgt::emitBackToHome, this, &QBaseFunctionStartWgt::emitBackToHome);
    connect(m_failWgt, &QBaseTransferWgt::emitBackToHome, this, &QBaseFunctionStartWgt::emitBackToHome);
    connect(m_failWgt, &QBaseTransferWgt::emitRetry, this, &QBackupFileFunctionWgt::OnBtnRetry);
    connect(m_fileListWgt, &QBackupFileListWgt::emitBtnStart, this, &QBackupFileFunctionWgt::onBtnStart);
    connect(m_fileListWgt, &QBackupFileListWgt::emitBtnScan, this, &QBackupFileFunctionWgt::onBtnScan);
    connect(m_fileListWgt, &QBackupFileListWgt::emitJumpToBackup, this, &QBaseFunctionStartWgt::emitJumpToBackup);
    connect(m_previewWgt, &QBackupPreviewWgt::emitBackupDamaged, this, &QBackupFileFunctionWgt::markChosenBackupDamaged);
    updateListTitle();
    m_fileListWgt->setBtnText(startButtonText());
    // Until the page switcher asks for the first state, the list stands with the function bar.
    m_fileListWgt->show();
}

void QBackupFileFunctionWgt::updateToChange()
{
    updateListTitle();
}

void QBackupFileFunctionWgt::updateListTitle()
{
    // The app name, in accent style, is set again on each app change, so the title follows the
    // current app.
    m_fileListWgt->setTitle(listTitle(QRichTextName::accent(appTypeName(getAppType()))));
}

void QBackupFileFunctionWgt::retranslateUi()
{
    QBaseFunctionStartWgt::retranslateUi();
    updateListTitle();
    m_fileListWgt->setBtnText(startButtonText());
    m_fileListWgt->retranslateUi();
    m_previewWgt->retranslateUi();
    for (QBaseTransferWgt* page : {m_failWgt, static_cast<QBaseTransferWgt*>(m_progressWgt), m_successWgt})
        page->retranslateUi();
}

void QBackupFileFunctionWgt::setFileDatas(std::vector<IBaseChunk*>* datas)
{
    m_fileListWgt->setFileDatas(datas);
}

void QBackupFileFunctionWgt::setBackupHistoryManager(QBackupHistoryManager* manager)
{
    m_fileListWgt->setHistoryManager(manager);
}

void QBackupFileFunctionWgt::resetControlLocation()
{
    QBaseFunctionStartWgt::resetControlLocation();
    for (QWidget* page : {static_cast<QWidget*>(m_previewWgt), static_cast<QWidget*>(m_startWgt),
                          static_cast<QWidget*>(m_failWgt), static_cast<QWidget*>(m_successWgt),
                          static_cast<QWidget*>(m_progressWgt)})
        page->setGeometry(rect());
    getVBarWgt()->setGeometry(0, 0, kBarWidth, height());
    m_fileListWgt->setGeometry(kListX, 0, width() - kListX, height());
}

void QBackupFileFunctionWgt::showPageState(int state)
{
    // Asking again for the page already shown does nothing, so progress is not reset and trees are
    // not released twice.
    if (state == m_state)
        return;
    // Progress is reset before it appears, so a retry does not show the previous run's state.
    if (state == PageProgress)
        m_progressWgt->resetView();
    if (state == PageProgress || state == PageSuccess)
        prepareResultPage(state);
    m_state = state;
    // Any open Back question is closed, since the page it asked about is leaving.
    closeBackDlg();
    // Back at the list the preview is closed: its trees go, with the start
    // page's hold on them once no export works on them.
    if (state == PageList) {
        m_previewWgt->ReleaseScanData();
        releaseStartPage();
    }
    // The bar shows only with the list; every other page covers the whole widget.
    getVBarWgt()->setHidden(state != PageList);
    m_fileListWgt->setHidden(state != PageList);
    m_previewWgt->setHidden(state != PagePreview);
    m_startWgt->setHidden(state != PageStart);
    m_progressWgt->setHidden(state != PageProgress);
    m_successWgt->setHidden(state != PageSuccess);
    m_failWgt->setHidden(state != PageFail);
}

void QBackupFileFunctionWgt::addBackupFile(QString path)
{
    // An empty path is ignored.
    if (!path.isEmpty())
        m_fileListWgt->listBackupFolder(path);
}

void QBackupFileFunctionWgt::StopOperate()
{
    QBaseFunctionStartWgt::StopOperate();
    // The window closes: the user stops the run as Back's Yes does, and it is told as a stop.
    if (stopRunByUser() && m_state == PageProgress)
        showPageState(PageStart);
    // The preview's own scan is stopped on close, whatever page is shown.
    m_previewWgt->StopOperate();
}

bool QBackupFileFunctionWgt::stopRunByUser()
{
    const int stoppedAt = m_state;
    // While it waits, stopStartPage may deliver the run's end, which changes m_state.
    stopStartPage(true);
    // A run that ended while its stop was awaited has shown its own page.
    return m_state == stoppedAt;
}

void QBackupFileFunctionWgt::showProgressPage()
{
    showPageState(PageProgress);
}

void QBackupFileFunctionWgt::showSuccessPage()
{
    showPageState(PageSuccess);
}

void QBackupFileFunctionWgt::showFailPage()
{
    // The damaged mark is set before the fail page appears, so Back from it returns to the list.
    if (runFoundBackupDamaged())
        markChosenBackupDamaged();
    showPageState(PageFail);
}

void QBackupFileFunctionWgt::markChosenBackupDamaged()
{
    m_fileListWgt->markChatDataDamaged(m_chosenFolder);
}

void QBackupFileFunctionWgt::showStartPage()
{
    showPageState(PageStart);
}

void QBackupFileFunctionWgt::showBackupFileList()
{
    showPageState(PageList);
}

void QBackupFileFunctionWgt::onBtnBack()
{
    if (isRunning()) {
        const int asked = m_state;
        // A run that ended while the question or the stop was waited for has shown its own page.
        if (!showBackDlg() || m_state != asked || !stopRunByUser())
            return;
    }
    // A backup the run found damaged is not offered again: back to the list, which refuses it.
    const bool leaveBackup = m_state == PagePreview || m_state == PageStart
        || (m_state == PageFail && runFoundBackupDamaged());
    // Example: Back on the success page gives the start page; Back on the preview, the start page
    // or a fail that found the backup damaged gives the list.
    showPageState(leaveBackup ? PageList : PageStart);
}

void QBackupFileFunctionWgt::OnBtnRetry()
{
    // The progress page is shown first, so its view is reset before the retry begins.
    showPageState(PageProgress);
    retryStartPage();
}

QString QBackupFileFunctionWgt::givenPassword(bool encrypted, const QString& password)
{
    // A password typed for an unencrypted backup is dropped.
    return encrypted ? password : QString();
}

QBackupChunk* QBackupFileFunctionWgt::chooseSelectedBackup(bool encrypted, const QString& password)
{
    // Null when nothing is selected or the selection is not a backup; then nothing is chosen and
    // no page changes.
    auto* backup = dynamic_cast<QBackupChunk*>(m_fileListWgt->getSelectChunk());
    if (!backup)
        return nullptr;
    // The folder is kept so that the backup can be marked damaged later.
    m_chosenFolder = QString::fromStdString(backup->getBackupPath());
    chooseBackup(*backup, givenPassword(encrypted, password));
    return backup;
}

void QBackupFileFunctionWgt::onBtnStart(bool encrypted, QString password)
{
    if (chooseSelectedBackup(encrypted, password))
        showPageState(PageStart);
}

void QBackupFileFunctionWgt::onBtnScan(bool encrypted, QString password)
{
    QBackupChunk* backup = chooseSelectedBackup(encrypted, password);
    if (!backup)
        return;
    const QString path = QString::fromStdString(backup->getBackupPath());
    m_previewWgt->setBackupFileInfo(path, backup->getSizeValue());
    // The preview is put into its scan state before it appears.
    m_previewWgt->StartScanSet(true);
    showPageState(PagePreview);
    // Only an encrypted backup gets a decrypt folder, made from the app type, UDID, backup date
    // and size.
    const QString decryptFolder =
        encrypted ? decryptWorkFolder(getAppType(), QString::fromStdString(backup->getUDID()),
                                      backup->getDateTimeValue(), backup->getSizeValue())
                  : QString();
    // The preview told the user why it could not open the backup; the list stays usable.
    if (!m_previewWgt->startScan(path, decryptFolder, givenPassword(encrypted, password)))
        showPageState(PageList);
}
