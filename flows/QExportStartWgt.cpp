/*
 * The base supplies the list, the preview and the page switching; this class gives it the four
 * export pages and answers its hooks. The start page gets the chosen backup in chooseBackup and
 * the ticked items in onBtnExport, and then runs. On success, prepareResultPage copies the export
 * path and left-out counts to the success page; on failure, the start page's signal copies the
 * reason to the fail page.
 */
#include "QExportStartWgt.h"

#include "QBackupChunk.h"
#include "QBackupPreviewWgt.h"
#include "QExportFailWgt.h"
#include "QExportInitWgt.h"
#include "QExportProgressWgt.h"
#include "QExportSuccessWgt.h"

QExportStartWgt::QExportStartWgt(QWidget* parent)
    : QBackupFileFunctionWgt(Wat_Ui::Function_Export, parent)
    , m_startWgt(new QExportInitWgt(this))
    , m_failWgt(new QExportFailWgt(this))
    , m_progressWgt(new QExportProgressWgt(this))
    , m_successWgt(new QExportSuccessWgt(this))
{
    // Ahead of the page change that setPages connects: the page shows the export's reason from the start.
    connect(m_startWgt, &QExportInitWgt::emitShowFail, this,
            [this] { m_failWgt->setFailure(m_startWgt->failure(), m_startWgt->fullFolder()); });
    // Hands the pages to the base in the order start, fail, progress, success.
    setPages(m_startWgt, m_failWgt, m_progressWgt, m_successWgt);
    // QOverload selects the no-argument onBtnExport, since the name is also used by the list
    // button's (bool, QString) slot.
    connect(previewWgt(), &QBackupPreviewWgt::emitBtnExport, this, QOverload<>::of(&QExportStartWgt::onBtnExport));
}

void QExportStartWgt::retranslateUi()
{
    QBackupFileFunctionWgt::retranslateUi();
    m_startWgt->retranslateUi();
}

bool QExportStartWgt::isRunning()
{
    return m_startWgt->isRuning();
}

void QExportStartWgt::onBtnExport()
{
    QPreviewTrees chosen;
    // The ticked items are copied into a local tree and handed to the start page before it is
    // shown, so it has its data on arrival.
    previewWgt()->shareSelectDatas(chosen);
    m_startWgt->setBackupDatas(chosen);
    showExportStart();
}

void QExportStartWgt::chooseBackup(const QBackupChunk& backup, const QString& password)
{
    m_startWgt->setBackupFile(QString::fromStdString(backup.getName()), QString::fromStdString(backup.getBackupPath()),
                              password);
    // The date and size values are cast to unsigned long and unsigned long long to match the start
    // page's parameters.
    m_startWgt->setBackupFileInfo(QString::fromStdString(backup.getUDID()),
                                  static_cast<unsigned long>(backup.getDateTimeValue()),
                                  static_cast<unsigned long long>(backup.getSizeValue()));
}

void QExportStartWgt::prepareResultPage(int state)
{
    // Only the success page needs data here; the fail page is filled by the signal connected in
    // the constructor.
    if (state != PageSuccess)
        return;
    m_successWgt->setExportPath(m_startWgt->exportPath());
    m_successWgt->setFilesLeftOut(m_startWgt->exportManager()->filesLeftOut());
    m_successWgt->setStatusMessagesLeftOut(static_cast<int>(m_startWgt->exportManager()->statusMessagesLeftOut()));
}

void QExportStartWgt::stopStartPage(bool byUser)
{
    m_startWgt->StopOperate(byUser);
}

bool QExportStartWgt::runFoundBackupDamaged() const
{
    // Both a damaged backup and damaged app data count as a damaged backup; any other failure does
    // not.
    return m_startWgt->failure() == QBackupExportManager::BackupDamaged
        || m_startWgt->failure() == QBackupExportManager::AppDataDamaged;
}

void QExportStartWgt::retryStartPage()
{
    m_startWgt->OnBtnRetry();
}

void QExportStartWgt::releaseStartPage()
{
    m_startWgt->releasePreviewData();
}

QString QExportStartWgt::listTitle(const QString& app) const
{
    return tr("Export %1 data to computer").arg(app);
}

QString QExportStartWgt::startButtonText() const
{
    return tr("Export to Computer");
}
