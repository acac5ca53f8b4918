/*
 * Hosts the work pages and switches between them by a work state. InitWorkWgt starts a device
 * listener, loads the device type table and the backup history, and creates the hidden home page.
 * The WhatsApp and AllApps projects start on the home page; the Line project selects Line at once
 * and goes straight to transfer. Choosing an app sends an analytics event and, on a real change,
 * reloads the list of backups for that app. The history file is written each time a chunk is added
 * and again on destruction.
 */
#include "QMainWidget.h"

#include "MMLog.h"
#include "QBackupChunk.h"
#include "QBackupHistoryManager.h"
#include "QDeviceListenerObject.h"
#include "QGAInfoDelegate.h"
#include "QHomeWidget.h"
#include "QIDeviceTypeParser.h"
#include "QTKProjectPath.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The history file lives in the application data directory under the name the history manager
// fixes.
QString backupHistoryFile()
{
    return QTKProjectPath::getAppDataPath() + QLatin1Char('/') + QLatin1String(QBackupHistoryManager::kFileName);
}

// The analytics event of an app chosen on the home page; 0 for none.
int appChoiceEvent(Wat_Ui::TransferProjectType type, int app)
{
    // Only the AllApps and WhatsApp projects report a choice, and the same app gives different
    // events per project: WhatsApp gives 44 under AllApps but 1 under WhatsApp.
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

// m_fileDatas is allocated in the initialiser list because the Line branch reaches InitFileDatas
// through onSelectAppChange before the body ends.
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
        // A nonzero app already makes onSelectAppChange switch to WorkTransfer, so the next call
        // finds the state unchanged and returns.
        onSelectAppChange(Wat_Ui::Line);
        showWorkDlg(WorkTransfer);
        break;
    }
}

QMainWidget::~QMainWidget()
{
    // The listener is stopped before it is deleted, and the history is saved while its manager
    // still exists.
    if (m_deviceListener)
        m_deviceListener->stopListener();
    saveBackupHistory();
    delete m_homeWidget;
    delete m_deviceListener;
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
    setBackgrounColor(Qt::transparent);
    m_deviceListener = new QDeviceListenerObject;
    m_deviceListener->startListener();
    QIDeviceTypeParser::iDeviceTypeParser()->parserFile(
        QTKProjectPath::getResourcePath(QStringLiteral("/") + QLatin1String(QIDeviceTypeParser::kFileName)));

    m_backupHistory = new QBackupHistoryManager;
    const QString historyFile = backupHistoryFile();
    // A missing file is not an error; a file that exists but cannot be read is logged.
    if (QFile::exists(historyFile) && !m_backupHistory->readHistory(historyFile))
        MMLog("[UI] Backup history could not be read; starting with an empty list");
    // Each added chunk rewrites the whole history file at once.
    connect(m_backupHistory, &QBackupHistoryManager::emitChunkAdded, this, &QMainWidget::saveBackupHistory);

    m_homeWidget = new QHomeWidget(m_projectType, this);
    connect(m_homeWidget, &QHomeWidget::emitSelectedApp, this, &QMainWidget::onSelectAppChange);
    // Stays hidden until showWorkDlg(WorkHome) makes it visible.
    m_homeWidget->hide();
}

void QMainWidget::showWorkDlg(int state)
{
    // Repeating the current state does nothing, so emitShowHomeView fires only on real changes.
    if (state == m_workState)
        return;
    m_workState = state;
    emit emitShowHomeView(state == WorkHome);
    if (m_homeWidget)
        m_homeWidget->setVisible(state == WorkHome);
}

bool QMainWidget::isRunning()
{
    return false;
}

void QMainWidget::StopOperate() {}

void QMainWidget::retranslateUi()
{
    if (m_homeWidget)
        m_homeWidget->retranslateUi();
}

void QMainWidget::onSelectAppChange(Wat_Ui::RecoveryAppType app)
{
    // An event of 0 means nothing is sent.
    if (const int event = appChoiceEvent(m_projectType, app))
        QGAInfoDelegate::GADelegateObject()->sendInfo(event, QString());
    // Choosing the same app again keeps the current backup list; a new app is first announced
    // through notify() and then gets its list rebuilt.
    if (app != m_app) {
        m_app = app;
        notify();
        InitFileDatas();
    }
    // App 0, as sent for an unidentified click, leaves the current page as it is.
    if (app != 0)
        showWorkDlg(WorkTransfer);
}

void QMainWidget::onSelectFunctionChange(Wat_Ui::SelectedFunctionType function)
{
    QGAInfoDelegate* analytics = QGAInfoDelegate::GADelegateObject();
    // Transfer, and any value not listed, leads to the transfer page.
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
        // A backup is kept only when its app type shares a bit with the chosen app and its backup
        // path is still an existing directory; null entries are skipped.
        if (!backup || !(int(backup->appType()) & m_app))
            continue;
        if (QFileInfo(QString::fromStdString(backup->getBackupPath())).isDir())
            m_fileDatas->push_back(backup);
    }
}

void QMainWidget::onBackToHome()
{
    // The Line project has no home page, so going back does nothing there.
    if (m_hasHomePage)
        showWorkDlg(WorkHome);
}

void QMainWidget::onBackToBackup()
{
    showWorkDlg(WorkBackup);
}

void QMainWidget::onBackToRestore()
{
    showWorkDlg(WorkRestore);
}

void QMainWidget::onBackToExport()
{
    showWorkDlg(WorkExport);
}

void QMainWidget::saveBackupHistory()
{
    if (m_backupHistory && !m_backupHistory->saveHistory(backupHistoryFile()))
        MMLog("[UI] Backup history could not be written");
}

void QMainWidget::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    // The home page always covers the whole widget.
    if (m_homeWidget)
        m_homeWidget->setGeometry(rect());
}
