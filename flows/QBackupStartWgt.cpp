/*
 * Hosts the Back up flow. QBackupInitWgt runs the backup and signals which page comes next, and
 * showBackupSate hides every page except the one for the state. The start page's page signals are
 * direct connections, so the switch happens inside the emitting call. Back on any page goes
 * through onBtnBack, which asks before stopping a run. Retry shows the progress page before the
 * run restarts, so the run's own later signals decide the final page.
 */
#include "QBackupStartWgt.h"

#include "QAppNaming.h"
#include "QBackupFailWgt.h"
#include "QBackupInitWgt.h"
#include "QBackupProgressWgt.h"
#include "QBackupSuccessWgt.h"
#include "QFunctionVBarWgt.h"

namespace {

// The function bar is 84 wide and the start page begins at x 89; the other pages cover the whole
// widget while the bar is hidden.
constexpr int kStartBarWidth = 84;
constexpr int kStartPageX = 89;

} // namespace

QBackupStartWgt::QBackupStartWgt(QWidget* parent)
    : QBaseFunctionStartWgt(parent)
    , m_startWgt(new QBackupInitWgt(this))
    , m_failWgt(new QBackupFailWgt(this))
    , m_progressWgt(new QBackupProgressWgt(this))
    , m_successWgt(new QBackupSuccessWgt(this))
{
    // The operate list keeps this order: start, fail, progress, success.
    appendOperate(m_startWgt);
    appendOperate(m_failWgt);
    appendOperate(m_progressWgt);
    appendOperate(m_successWgt);
    for (QBaseOperateWgt* page : {static_cast<QBaseOperateWgt*>(m_startWgt), static_cast<QBaseOperateWgt*>(m_failWgt),
                                  static_cast<QBaseOperateWgt*>(m_progressWgt),
                                  static_cast<QBaseOperateWgt*>(m_successWgt)})
        connect(page, &QBaseOperateWgt::emitBack, this, &QBackupStartWgt::onBtnBack);

    connect(m_startWgt, &QBaseStartWgt::emitShowProgress, this, &QBackupStartWgt::showBackupProgress,
            Qt::DirectConnection);
    connect(m_startWgt, &QBaseStartWgt::emitBackToStart, this, &QBackupStartWgt::showBackupStart,
            Qt::DirectConnection);
    connect(m_startWgt, &QBaseStartWgt::emitShowSuccess, this, &QBackupStartWgt::showBackupSuccess,
            Qt::DirectConnection);
    connect(m_startWgt, &QBaseStartWgt::emitShowFail, this, &QBackupStartWgt::showBackupFail, Qt::DirectConnection);
    connect(m_startWgt, &QBaseStartWgt::emitProgressChange, m_progressWgt, &QBackupProgressWgt::setProgress);
    // The start page decides when the progress page's Back may be used.
    connect(m_startWgt, &QBackupInitWgt::emitCanStopNow, m_progressWgt, &QBaseOperateWgt::setBackEnable);
    connect(m_startWgt, &QBaseStartWgt::emitJumpToBackup, this, &QBaseFunctionStartWgt::emitJumpToBackup);

    connect(m_successWgt, &QBaseTransferWgt::emitBackToRestore, this, &QBaseFunctionStartWgt::emitJumpToRestore);
    connect(m_successWgt, &QBaseTransferWgt::emitBackToExport, this, &QBaseFunctionStartWgt::emitJumpToExport);
    connect(m_successWgt, &QBaseTransferWgt::emitBackToHome, this, &QBaseFunctionStartWgt::emitBackToHome);
    connect(m_successWgt, &QBaseTransferWgt::emitBackToStart, this, &QBackupStartWgt::showBackupStart);
    connect(m_failWgt, &QBaseTransferWgt::emitBackToHome, this, &QBaseFunctionStartWgt::emitBackToHome);
    connect(m_failWgt, &QBaseTransferWgt::emitRetry, this, &QBackupStartWgt::OnBtnRetry);

    getVBarWgt()->setSelectedFunction(Wat_Ui::Function_Backup);
    // m_state starts at 0, so this first call passes the same-state check and hides all pages
    // except the start page.
    showBackupSate(BackupStart);
}

void QBackupStartWgt::retranslateUi()
{
    QBaseFunctionStartWgt::retranslateUi();
    updateFailIssue();
    m_failWgt->retranslateUi();
    m_progressWgt->retranslateUi();
    m_successWgt->retranslateUi();
    m_startWgt->retranslateUi();
}

void QBackupStartWgt::setDeviectListener(QDeviceListenerObject* listener)
{
    m_startWgt->setDeviectListener(listener);
}

bool QBackupStartWgt::isRunning()
{
    return m_startWgt->isRuning();
}

void QBackupStartWgt::StopOperate()
{
    // The window closes: the user stops the run as Back's Yes does, and it is told as a stop.
    m_startWgt->StopOperate(true);
    // Only the progress page goes back; a shown success or fail page stays.
    if (m_state == BackupProgress)
        showBackupSate(BackupStart);
}

void QBackupStartWgt::setBackupHistoryManager(QBackupHistoryManager* manager)
{
    m_startWgt->setHistoryManager(manager);
}

void QBackupStartWgt::resetControlLocation()
{
    QBaseFunctionStartWgt::resetControlLocation();
    getVBarWgt()->setGeometry(0, 0, kStartBarWidth, height());
    m_startWgt->setGeometry(kStartPageX, 0, width() - kStartPageX, height());
    for (QWidget* page : {static_cast<QWidget*>(m_failWgt), static_cast<QWidget*>(m_progressWgt),
                          static_cast<QWidget*>(m_successWgt)})
        page->setGeometry(rect());
}

void QBackupStartWgt::showBackupSate(int state)
{
    // Returning on the same state keeps the progress view from being reset twice.
    if (state == m_state)
        return;
    m_state = state;
    // An open stop question is rejected on any page change, so its showBackDlg returns false.
    closeBackDlg();
    getVBarWgt()->setHidden(state != BackupStart);
    m_startWgt->setHidden(state != BackupStart);
    m_failWgt->setHidden(state != BackupFail);
    m_successWgt->setHidden(state != BackupSuccess);
    m_progressWgt->setHidden(state != BackupProgress);
    if (state == BackupProgress) {
        // Clears what the last run left on the progress page.
        m_progressWgt->resetView();
        m_progressWgt->setShowDeviceName(m_startWgt->getCurDeviceName(), QString());
    } else if (state == BackupSuccess) {
        m_successWgt->setShowDeviceName(m_startWgt->getCurDeviceName(), QString());
    } else if (state == BackupFail) {
        updateFailIssue();
    }
}

void QBackupStartWgt::showBackupProgress()
{
    showBackupSate(BackupProgress);
}

void QBackupStartWgt::showBackupSuccess()
{
    showBackupSate(BackupSuccess);
}

void QBackupStartWgt::showBackupFail()
{
    showBackupSate(BackupFail);
}

void QBackupStartWgt::showBackupStart()
{
    showBackupSate(BackupStart);
}

void QBackupStartWgt::onBtnBack()
{
    // A run that ended while the question was open has shown its own page.
    if (isRunning() && (!showBackDlg() || m_state != BackupProgress))
        return;
    m_startWgt->StopOperate(true);
    showBackupSate(BackupStart);
}

void QBackupStartWgt::OnBtnRetry()
{
    // Shown first, so that a refused retry's emitBackToStart or the run's later signals land after
    // it and win.
    showBackupSate(BackupProgress);
    m_startWgt->OnBtnRetry();
}

void QBackupStartWgt::updateFailIssue()
{
    // The no-chats message wins over the run's general failure text.
    if (m_startWgt->foundNoChats())
        m_failWgt->setMainIssues(tr("No %1 chats were found on the device.").arg(appTypeName(getAppType())));
    else
        m_failWgt->setMainIssues(m_startWgt->backupFailureIssue());
    // The new text can change the label's size, so the page is laid out again.
    m_failWgt->resetControlLocation();
}
