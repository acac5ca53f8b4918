/*
 * Hosts the Transfer function's four pages and shows one at a time through showTransferSate. The
 * start page runs the transfer and requests page changes through its signals, connected directly
 * so the switch happens inside the emit; the progress page takes its percentage and checking state
 * from it, and the fail and success pages send Retry, home and start requests back here. m_state
 * holds the page shown, and isRunning means the progress page is visible.
 */
#include "QTransferStartWgt.h"

#include "QFunctionVBarWgt.h"
#include "QTransferFailWgt.h"
#include "QTransferInitWgt.h"
#include "QTransferProgressWgt.h"
#include "QTransferSuccessWgt.h"

QTransferStartWgt::QTransferStartWgt(QWidget* parent)
    : QBaseFunctionStartWgt(parent),
      m_startPage(new QTransferInitWgt(this)),
      m_failPage(new QTransferFailWgt(this)),
      m_progressPage(new QTransferProgressWgt(this)),
      m_successPage(new QTransferSuccessWgt(this))
{
    // Each page is registered, hidden, and sends Back to onBtnBack.
    for (QBaseOperateWgt* page : {static_cast<QBaseOperateWgt*>(m_startPage), static_cast<QBaseOperateWgt*>(m_failPage),
                                  static_cast<QBaseOperateWgt*>(m_progressPage),
                                  static_cast<QBaseOperateWgt*>(m_successPage)}) {
        appendOperate(page);
        page->hide();
        connect(page, &QBaseOperateWgt::emitBack, this, &QTransferStartWgt::onBtnBack);
    }
    // Direct connections switch the page before emit returns, so the progress view is reset before
    // the start page begins its backup.
    connect(m_startPage, &QBaseStartWgt::emitShowProgress, this, &QTransferStartWgt::showTransferProgress,
            Qt::DirectConnection);
    connect(m_startPage, &QBaseStartWgt::emitBackToStart, this, &QTransferStartWgt::showTransferStart,
            Qt::DirectConnection);
    connect(m_startPage, &QBaseStartWgt::emitShowSuccess, this, &QTransferStartWgt::showTransferSuccess,
            Qt::DirectConnection);
    connect(m_startPage, &QBaseStartWgt::emitShowFail, this, &QTransferStartWgt::showTransferFail,
            Qt::DirectConnection);
    connect(m_startPage, &QBaseStartWgt::emitProgressChange, m_progressPage, &QTransferProgressWgt::setProgress);
    connect(m_startPage, &QBaseStartWgt::emitBackupChecking, m_progressPage,
            &QTransferProgressWgt::setBackupChecking);
    // Back on the progress page follows the start page's signal about whether a stop is possible
    // now.
    connect(m_startPage, &QTransferInitWgt::emitCanStopNow, m_progressPage, &QBaseOperateWgt::setBackEnable);
    connect(m_startPage, &QBaseStartWgt::emitJumpToBackup, this, &QBaseFunctionStartWgt::emitJumpToBackup);
    connect(m_successPage, &QBaseTransferWgt::emitBackToHome, this, &QBaseFunctionStartWgt::emitBackToHome);
    connect(m_successPage, &QBaseTransferWgt::emitBackToStart, this, &QTransferStartWgt::showTransferStart);
    connect(m_failPage, &QBaseTransferWgt::emitBackToHome, this, &QBaseFunctionStartWgt::emitBackToHome);
    connect(m_failPage, &QBaseTransferWgt::emitRetry, this, &QTransferStartWgt::onBtnRetry);

    retranslateUi();
    getVBarWgt()->setSelectedFunction(Wat_Ui::Function_Transfer);
    showTransferSate(TransferStart);
}

void QTransferStartWgt::resetControlLocation()
{
    QBaseFunctionStartWgt::resetControlLocation();
    QFunctionVBarWgt* bar = getVBarWgt();
    bar->setGeometry(0, 0, 84, height());
    // Example: the bar's right edge is 83, so the start page begins at 90 and fills the rest.
    const int left = bar->geometry().right() + 1 + 6;
    m_startPage->setGeometry(left, bar->y(), width() - left, bar->height());
    // These pages cover the whole area, bar included; the bar is hidden while they show.
    for (QWidget* page : {static_cast<QWidget*>(m_failPage), static_cast<QWidget*>(m_successPage),
                          static_cast<QWidget*>(m_progressPage)})
        page->setGeometry(rect());
}

void QTransferStartWgt::retranslateUi()
{
    QBaseFunctionStartWgt::retranslateUi();
    refreshFailIssue();
    m_failPage->retranslateUi();
    m_progressPage->retranslateUi();
    m_successPage->retranslateUi();
    m_startPage->retranslateUi();
}

void QTransferStartWgt::setDeviectListener(QDeviceListenerObject* listener)
{
    if (m_startPage)
        m_startPage->setDeviectListener(listener);
}

bool QTransferStartWgt::isRunning()
{
    // A run counts as going while the progress page is shown, whatever the engine is doing.
    return !m_progressPage->isHidden();
}

void QTransferStartWgt::StopOperate()
{
    // The window closes: the user stops the run as Back's Yes does, and it is told as a stop.
    m_startPage->StopOperate(true);
    // Only the progress page is left; a fail or success page stays.
    if (m_state == TransferProgress)
        showTransferSate(TransferStart);
}

void QTransferStartWgt::showTransferSate(TransferState state)
{
    // A request for the page already shown does nothing, so its view is not reset again.
    if (state == m_state)
        return;
    m_state = state;
    // An open Back question is closed on any page change.
    closeBackDlg();
    getVBarWgt()->setVisible(state == TransferStart);
    m_startPage->setVisible(state == TransferStart);
    m_failPage->setVisible(state == TransferFail);
    m_successPage->setVisible(state == TransferSuccess);
    m_progressPage->setVisible(state == TransferProgress);
    switch (state) {
    case TransferProgress:
        // The progress view is reset and given the run's device names each time it is entered.
        m_progressPage->resetView();
        m_progressPage->setShowDeviceName(m_startPage->getSourceDeviceName(), m_startPage->getTargetDeviceName());
        break;
    case TransferSuccess:
        m_successPage->setShowDeviceName(m_startPage->getSourceDeviceName(), m_startPage->getTargetDeviceName());
        break;
    case TransferFail:
        refreshFailIssue();
        break;
    default:
        break;
    }
}

void QTransferStartWgt::showTransferProgress()
{
    showTransferSate(TransferProgress);
}

void QTransferStartWgt::showTransferSuccess()
{
    showTransferSate(TransferSuccess);
}

void QTransferStartWgt::showTransferFail()
{
    showTransferSate(TransferFail);
}

void QTransferStartWgt::showTransferStart()
{
    showTransferSate(TransferStart);
}

void QTransferStartWgt::onBtnBack()
{
    // The page is noted before the question, to tell afterwards whether the run moved on by
    // itself.
    const int asked = m_state;
    // A run that ended while the question was open has shown its own page.
    if (isRunning() && (!showBackDlg() || m_state != TransferProgress))
        return;
    // Outside a run Back asks nothing and still goes through the stop.
    m_startPage->StopOperate(true);
    // So has a restore that was writing the destination when it was stopped.
    if (m_state == asked)
        showTransferSate(TransferStart);
}

void QTransferStartWgt::onBtnRetry()
{
    // The progress page is shown and reset first, so a retry that refuses at once can still move
    // on to the start page.
    showTransferSate(TransferProgress);
    m_startPage->OnBtnRetry();
}

void QTransferStartWgt::refreshFailIssue()
{
    if (!m_failPage)
        return;
    // The issue text is read from the start page each time the fail page is shown or retranslated.
    m_failPage->setMainIssues(m_startPage->backupFailureIssue());
}
