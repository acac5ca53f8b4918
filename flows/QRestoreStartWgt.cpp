/*
 * Builds the Restore function from its four pages and the base's shared backup-file flow. The
 * start page runs the restore, and the fail, progress and success pages show how it went. The base
 * switches pages and calls the overrides here to pass the chosen backup to the start page, put the
 * device name on the result pages, stop or retry the run, and word the list. The fail page's issue
 * text and retry offer are refreshed from the start page's last outcome on each failure it reports
 * and on each language change.
 */
#include "QRestoreStartWgt.h"

#include "QBackupChunk.h"
#include "QBackupPreviewWgt.h"
#include "QRestoreFailWgt.h"
#include "QRestoreInitWgt.h"
#include "QRestoreProgressWgt.h"
#include "QRestoreSuccessWgt.h"

QRestoreStartWgt::QRestoreStartWgt(QWidget* parent)
    : QBackupFileFunctionWgt(Wat_Ui::Function_Restore, parent)
    , m_startWgt(new QRestoreInitWgt(this))
    , m_failWgt(new QRestoreFailWgt(this))
    , m_progressWgt(new QRestoreProgressWgt(this))
    , m_successWgt(new QRestoreSuccessWgt(this))
{
    // Ahead of the page change that setPages connects: the page says why from the start.
    connect(m_startWgt, &QRestoreInitWgt::emitShowFail, this, &QRestoreStartWgt::updateFailIssue);
    setPages(m_startWgt, m_failWgt, m_progressWgt, m_successWgt);
    // Checking events go straight to the progress page and switch its progress title.
    connect(m_startWgt, &QBaseStartWgt::emitBackupChecking, m_progressWgt, &QRestoreProgressWgt::setBackupChecking);
    connect(m_startWgt, &QBaseStartWgt::emitJumpToBackup, this, &QBaseFunctionStartWgt::emitJumpToBackup);
    // QOverload picks the no-argument onBtnRestore, since the list uses a two-argument overload.
    connect(previewWgt(), &QBackupPreviewWgt::emitBtnRestore, this, QOverload<>::of(&QRestoreStartWgt::onBtnRestore));
}

void QRestoreStartWgt::retranslateUi()
{
    QBackupFileFunctionWgt::retranslateUi();
    m_startWgt->retranslateUi();
    // Rewords the fail page's issue in the new language, using the last run's outcome.
    updateFailIssue();
}

void QRestoreStartWgt::updateFailIssue()
{
    m_failWgt->setMainIssues(m_startWgt->backupFailureIssue());
    // A damaged backup stays damaged however often it is read again, and lacks the same files.
    m_failWgt->setRetryOffered(!m_startWgt->foundBackupDamaged() && !m_startWgt->foundUnreadableFiles());
}

void QRestoreStartWgt::setDeviectListener(QDeviceListenerObject* listener)
{
    m_startWgt->setDeviectListener(listener);
}

bool QRestoreStartWgt::isRunning()
{
    return m_startWgt->isRuning();
}

void QRestoreStartWgt::onBtnRestore()
{
    showRestoreStart();
}

void QRestoreStartWgt::chooseBackup(const QBackupChunk& backup, const QString& password)
{
    // The encrypted flag comes from the password, so an empty password counts as an unencrypted
    // backup.
    m_startWgt->setBackupEncrypted(!password.isEmpty(), password);
    m_startWgt->setBackupFilePath(QString::fromStdString(backup.getBackupPath()),
                                  QString::fromStdString(backup.getUDID()));
    // The chunk's size is cast to the unsigned type the start page stores.
    m_startWgt->setBackupFileInfo(backup.getDateTimeValue(), static_cast<unsigned long long>(backup.getSizeValue()));
    m_startWgt->setBackupDeviceName(QString::fromStdString(backup.getName()));
}

void QRestoreStartWgt::prepareResultPage(int state)
{
    // Any state other than progress fills the success page; a restore names only its destination
    // device, so the target is left empty.
    QBaseTransferWgt* page = state == PageProgress ? static_cast<QBaseTransferWgt*>(m_progressWgt)
                                                   : static_cast<QBaseTransferWgt*>(m_successWgt);
    page->setShowDeviceName(m_startWgt->getCurDeviceName(), QString());
}

void QRestoreStartWgt::stopStartPage(bool byUser)
{
    m_startWgt->StopOperate(byUser);
}

bool QRestoreStartWgt::runFoundBackupDamaged() const
{
    return m_startWgt->foundBackupDamaged();
}

void QRestoreStartWgt::retryStartPage()
{
    // The base calls this for the fail page's retry, which reuses the device the last run was
    // started on.
    m_startWgt->OnBtnRetry();
}

QString QRestoreStartWgt::listTitle(const QString& app) const
{
    return tr("Restore %1 data to device").arg(app);
}

QString QRestoreStartWgt::startButtonText() const
{
    return tr("Restore to Device");
}
