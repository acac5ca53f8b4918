/*
 * Holds the content of the main window: the home page and four function flows, of which one at a
 * time is visible. Depending on the project type, the constructor either starts on the home page
 * or chooses an app and opens the transfer flow. InitWorkWgt starts the device listener, reads the
 * device types and the backup history, and InitFlows wires the flows together. All flows share the
 * listener, the history manager and one m_fileDatas vector, which InitFileDatas refills when
 * another app is chosen. The history is written on every change and again on destruction.
 */
#include "QMainWidget.h"

#include "MMLog.h"
#include "QBackupChunk.h"
#include "QBackupHistoryManager.h"
#include "QBackupInitWgt.h"
#include "QBackupStartWgt.h"
#include "QBackupFileListWgt.h"
#include "QDeviceListenerObject.h"
#include "QExportStartWgt.h"
#include "QFileUtil.h"
#include "QFunctionVBarWgt.h"
#include "QGAInfoDelegate.h"
#include "QHomeWidget.h"
#include "QIDeviceTypeParser.h"
#include "QRestoreStartWgt.h"
#include "QTKProjectPath.h"
#include "QTransferInitWgt.h"
#include "QTransferStartWgt.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Same path for reading at start and for each save.
QString backupHistoryFile()
{
    return QTKProjectPath::getAppDataPath() + QLatin1Char('/') + QLatin1String(QBackupHistoryManager::kFileName);
}

// The analytics event of an app chosen on the home page; 0 for none.
int appChoiceEvent(Wat_Ui::TransferProjectType type, int app)
{
    // Apps not listed for a project type give 0, which onSelectAppChange takes as no event to
    // send.
    if (type == Wat_Ui::Project_AllApps) {
        switch (app) {
        case Wat_Ui::WhatsApp:
            return 44;
        case Wat_Ui::WhatsAppBusiness:
            return 45;
        case Wat_Ui::Kik:
            return 47;
        case Wat_Ui::Line:
            return 46;
        case Wat_Ui::Viber:
            return 48;
        }
    } else if (type == Wat_Ui::Project_WhatsApp) {
        if (app == Wat_Ui::WhatsApp)
            return 1;
        if (app == Wat_Ui::WhatsAppBusiness)
            return 2;
    }
    return 0;
}

} // namespace

// m_fileDatas is allocated here and owned until the destructor. Only the listed project types
// create any pages; Project_Line has no home page and goes straight to the transfer flow with its
// app chosen.
QMainWidget::QMainWidget(Wat_Ui::TransferProjectType type, QWidget* parent)
    : QTKWidget(parent, DrawFixed), m_projectType(type), m_fileDatas(new std::vector<IBaseChunk*>)
{
    switch (type) {
    case Wat_Ui::Project_WhatsApp:
    case Wat_Ui::Project_AllApps:
        m_hasHomePage = true;
        InitWorkWgt();
        showWorkDlg(WorkHome);
        break;
    case Wat_Ui::Project_Line:
        InitWorkWgt();
        onSelectAppChange(Wat_Ui::Line);
        showWorkDlg(WorkTransfer);
        break;
    }
}

QMainWidget::~QMainWidget()
{
    // The listener is stopped first, and the history is saved while every page that uses it still
    // exists.
    if (m_deviceListener)
        m_deviceListener->stopListener();
    saveBackupHistory();
    delete m_homeWidget;
    delete m_transferWidget;
    delete m_backupWidget;
    delete m_restoreWidget;
    delete m_exportWidget;
    delete m_deviceListener;
    // Deleting the vector frees only the vector; the chunks it points at come from the history
    // manager, which is deleted last.
    delete m_fileDatas;
    delete m_backupHistory;
}

int QMainWidget::appType()
{
    return m_app;
}

int QMainWidget::projectype()
{
    return m_projectType;
}

void QMainWidget::InitWorkWgt()
{
    // Transparent, so the main window's background image shows through.
    setBackgrounColor(Qt::transparent);
    m_deviceListener = new QDeviceListenerObject;
    m_deviceListener->startListener();
    QIDeviceTypeParser::iDeviceTypeParser()->parserFile(
        QTKProjectPath::getResourcePath(QStringLiteral("/") + QLatin1String(QIDeviceTypeParser::kFileName)));

    m_backupHistory = new QBackupHistoryManager;
    const QString historyFile = backupHistoryFile();
    // Kept aside, so that the save of the empty list cannot replace the user's
    // backups; the main window logs it once the log is open.
    if (QFile::exists(historyFile) && !m_backupHistory->readHistory(historyFile))
        m_historySetAside = QFileUtil::setFileAside(historyFile);
    // Every change to the history is written at once.
    connect(m_backupHistory, &QBackupHistoryManager::emitHistoryChanged, this, &QMainWidget::saveBackupHistory);

    // Hidden until showWorkDlg shows it.
    m_homeWidget = new QHomeWidget(m_projectType, this);
    connect(m_homeWidget, &QHomeWidget::emitSelectedApp, this, &QMainWidget::onSelectAppChange);
    m_homeWidget->hide();

    InitFlows();
}

void QMainWidget::InitFlows()
{
    m_transferWidget = new QTransferStartWgt(this);
    m_backupWidget = new QBackupStartWgt(this);
    m_restoreWidget = new QRestoreStartWgt(this);
    m_exportWidget = new QExportStartWgt(this);
    // Fixes the order that isRunning, StopOperate and resetControlLocation walk through.
    m_flows << m_backupWidget << m_transferWidget << m_restoreWidget << m_exportWidget;

    for (QBaseFunctionStartWgt* flow : m_flows) {
        // Each flow and each of its operate pages is registered with attach, the same subject
        // whose notify() runs in onSelectAppChange.
        attach(flow);
        QList<QBaseOperateWgt*> pages;
        flow->getOperateList(pages);
        for (QBaseOperateWgt* page : pages)
            attach(page);
        // The back-to-home control shows only when a home page exists; otherwise onBackToHome
        // restarts the flow.
        flow->setShowBackToHome(m_hasHomePage);
        flow->setDeviectListener(m_deviceListener);
        // One shared vector, so a refill in InitFileDatas is seen by every flow.
        flow->setFileDatas(m_fileDatas);
        flow->setBackupHistoryManager(m_backupHistory);
        connect(flow->getVBarWgt(), &QFunctionVBarWgt::emitSelectedFunction, this,
                &QMainWidget::onSelectFunctionChange);
        connect(flow, &QBaseFunctionStartWgt::emitBackToHome, this, &QMainWidget::onBackToHome);
        connect(flow, &QBaseFunctionStartWgt::emitJumpToBackup, this, &QMainWidget::onBackToBackup);
        connect(flow, &QBaseFunctionStartWgt::emitJumpToExport, this, &QMainWidget::onBackToExport);
        connect(flow, &QBaseFunctionStartWgt::emitJumpToRestore, this, &QMainWidget::onBackToRestore);
        flow->hide();
    }
    // A backup made now shows in both lists at once; each keeps its choice.
    for (QBackupFileListWgt* list : {m_restoreWidget->fileListWgt(), m_exportWidget->fileListWgt()})
        connect(m_backupWidget->startWgt(), &QBackupInitWgt::emitNewBackup, list, &QBackupFileListWgt::addBackupChunk);
    // Also remembers the folder, so a later jump from Back up's success page can choose it.
    connect(m_backupWidget->startWgt(), &QBackupInitWgt::emitNewBackup, this, &QMainWidget::onNewBackup);
    // What one list's scan finds shows in the other at once, as it does after a refresh there.
    QBackupFileListWgt* restoreList = m_restoreWidget->fileListWgt();
    QBackupFileListWgt* exportList = m_exportWidget->fileListWgt();
    connect(restoreList, &QBackupFileListWgt::emitRecordsListed, exportList, &QBackupFileListWgt::onSharedRecordsListed);
    connect(exportList, &QBackupFileListWgt::emitRecordsListed, restoreList, &QBackupFileListWgt::onSharedRecordsListed);
    // A transfer's backup stays on the computer: listed when the transfer ends. The
    // lists share their records, so the restore list's scan lists it in both.
    connect(m_transferWidget->startPage(), &QTransferInitWgt::emitNewBackupFolder, m_restoreWidget,
            &QBackupFileFunctionWgt::addBackupFile);
}

void QMainWidget::onNewBackup(IBaseChunk* backup)
{
    // Other chunk kinds leave the last remembered folder as it was.
    if (const auto* made = dynamic_cast<const QBackupChunk*>(backup))
        m_newBackupFolder = QString::fromStdString(made->getBackupPath());
}

void QMainWidget::chooseNewBackupIn(QBackupFileFunctionWgt* flow)
{
    // Restore or Export on Back up's success page is for the backup just made.
    if (sender() == m_backupWidget && !m_newBackupFolder.isEmpty())
        flow->fileListWgt()->chooseBackupFolder(m_newBackupFolder);
}

QWidget* QMainWidget::workPage(int state) const
{
    // WorkNone and unknown values give null, which showWorkDlg treats as nothing to show.
    switch (state) {
    case WorkHome:
        return m_homeWidget;
    case WorkTransfer:
        return m_transferWidget;
    case WorkBackup:
        return m_backupWidget;
    case WorkRestore:
        return m_restoreWidget;
    case WorkExport:
        return m_exportWidget;
    }
    return nullptr;
}

int QMainWidget::workStateOf(const QObject* flow) const
{
    // Only the four flows are searched; the home page or any other sender gives WorkNone.
    for (int state = WorkTransfer; state <= WorkExport; ++state) {
        if (workPage(state) == flow)
            return state;
    }
    return WorkNone;
}

void QMainWidget::showWorkDlg(int state)
{
    // Choosing the state already shown does nothing, so the open flow keeps its page instead of
    // going back to its first page.
    if (state == m_workState || !workPage(state))
        return;
    m_workState = state;
    emit emitShowHomeView(state == WorkHome);
    showFirstPage(state);
    // Example: going from WorkHome to WorkBackup emits false, puts Back up on its start page,
    // hides home and shows only the backup flow.
    for (int shown = WorkHome; shown <= WorkExport; ++shown) {
        if (QWidget* page = workPage(shown))
            page->setVisible(shown == state);
    }
}

void QMainWidget::showFirstPage(int state)
{
    // Home and WorkNone have no first page to reset.
    switch (state) {
    case WorkTransfer:
        m_transferWidget->showTransferSate(QTransferStartWgt::TransferStart);
        break;
    case WorkBackup:
        m_backupWidget->showBackupSate(QBackupStartWgt::BackupStart);
        break;
    case WorkRestore:
        m_restoreWidget->showRestoreSate(QRestoreStartWgt::RestoreList);
        break;
    case WorkExport:
        m_exportWidget->showExportSate(QExportStartWgt::ExportList);
        break;
    }
}

bool QMainWidget::isRunning()
{
    // True as soon as any one flow reports running.
    for (QBaseFunctionStartWgt* flow : m_flows) {
        if (flow->isRunning())
            return true;
    }
    return false;
}

void QMainWidget::StopOperate()
{
    for (QBaseFunctionStartWgt* flow : m_flows) {
        if (flow && flow->isRunning())
            flow->StopOperate();
    }
}

void QMainWidget::retranslateUi()
{
    if (m_homeWidget)
        m_homeWidget->retranslateUi();
    for (int state = WorkTransfer; state <= WorkExport; ++state) {
        // Every page from WorkTransfer to WorkExport is a flow, which is what this cast relies on.
        if (auto* flow = static_cast<QBaseFunctionStartWgt*>(workPage(state)))
            flow->retranslateUi();
    }
}

void QMainWidget::onSelectAppChange(Wat_Ui::RecoveryAppType app)
{
    // The analytics event is sent even when the same app is chosen again.
    if (const int event = appChoiceEvent(m_projectType, app))
        QGAInfoDelegate::GADelegateObject()->sendInfo(event, QString());
    // The file data is refilled and the flows notified only on a real change of app.
    if (app != m_app) {
        m_app = app;
        notify();
        InitFileDatas();
    }
    // App 0 keeps the current page.
    if (app != 0)
        showWorkDlg(WorkTransfer);
}

void QMainWidget::onSelectFunctionChange(Wat_Ui::SelectedFunctionType function)
{
    QGAInfoDelegate* analytics = QGAInfoDelegate::GADelegateObject();
    // A function value not listed below falls back to the transfer flow.
    int state = WorkTransfer;
    switch (function) {
    case Wat_Ui::Function_Transfer:
        analytics->OnBtnTransfer();
        break;
    case Wat_Ui::Function_Restore:
        analytics->OnBtnRestore();
        state = WorkRestore;
        break;
    case Wat_Ui::Function_Backup:
        analytics->OnBtnBackup();
        state = WorkBackup;
        break;
    case Wat_Ui::Function_Export:
        analytics->OnBtnExport();
        state = WorkExport;
        break;
    }
    showWorkDlg(state);
}

void QMainWidget::InitFileDatas()
{
    m_fileDatas->clear();
    std::vector<QBackupChunk*> history;
    m_backupHistory->getFileDatas(history);
    for (QBackupChunk* backup : history) {
        // The app test is a bit mask. For example, a backup whose type is 3 is kept for m_app 1
        // because 3 & 1 = 1, while type 2 is skipped. A backup is kept only if its folder still
        // exists on disk.
        if (!backup || !(int(backup->appType()) & m_app))
            continue;
        if (QFileInfo(QString::fromStdString(backup->getBackupPath())).isDir())
            m_fileDatas->push_back(backup);
    }
    // Given again after the refill, and the restore list rescans at once; the export list gets the
    // results through the shared emitRecordsListed connection.
    m_exportWidget->setFileDatas(m_fileDatas);
    m_restoreWidget->setFileDatas(m_fileDatas);
    m_restoreWidget->fileListWgt()->firstRefresh();
}

void QMainWidget::onBackToHome()
{
    if (m_hasHomePage) {
        showWorkDlg(WorkHome);
        return;
    }
    // Without a home page the flow that asked starts over.
    const int asked = workStateOf(sender());
    // Example: in the Line project a restore flow asks, giving state 4. That state is already
    // shown, so showWorkDlg returns early and the explicit showFirstPage below is what restarts
    // it.
    const int state = asked == WorkNone ? int(WorkTransfer) : asked;
    showWorkDlg(state);
    showFirstPage(state);
}

void QMainWidget::onBackToBackup()
{
    showWorkDlg(WorkBackup);
}

void QMainWidget::onBackToRestore()
{
    showWorkDlg(WorkRestore);
    chooseNewBackupIn(m_restoreWidget);
}

void QMainWidget::onBackToExport()
{
    showWorkDlg(WorkExport);
    chooseNewBackupIn(m_exportWidget);
}

void QMainWidget::saveBackupHistory()
{
    // A failed save is only logged; the history in memory stays as it was.
    if (m_backupHistory && !m_backupHistory->saveHistory(backupHistoryFile()))
        MMLog("[UI] Backup history could not be written");
}

void QMainWidget::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    if (m_homeWidget)
        m_homeWidget->setGeometry(rect());
    for (QBaseFunctionStartWgt* flow : m_flows)
        flow->setGeometry(QRect(QPoint(10, 0), QPoint(width() - 11, height() - 11)));
}
