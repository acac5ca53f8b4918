/*
 * Builds the program's top-level window on top of QTKInitMainWindow and decides when it may close.
 * The constructor calls Init, which runs the hooks overridden here in a fixed order:
 * InitProjectInfo loads the settings and the analytics identity, InitBtn creates the QMainWidget,
 * InitMenu trims the help menu, and InitLogInfo or InitLogPath opens the log or leaves it off. At
 * start, folders a crash left behind are moved aside and queued on the shared QClearDirListThread
 * object. At close, OnClose asks, stops the flows, queues the temporary folders, waits for the
 * deletion and only then sets m_closeApproved, which is what lets closeEvent pass.
 */
#include "MainWindow.h"

#include "GeneralWidget.h"
#include "MMLog.h"
#include "QAppNaming.h"
#include "QBackupPreferWgt.h"
#include "QClearDirListThread.h"
#include "QClearWaitDlg.h"
#include "QExportPreferWgt.h"
#include "QFileUtil.h"
#include "QInitCtrlStyle.h"
#include "QInitProject.h"
#include "QMainWidget.h"
#include "QProjectSetting.h"
#include "QTKGAManager.h"
#include "QPreferencesDlg.h"
#include "QTKAboutDlg.h"
#include "QTKBaseButton.h"
#include "QTKMenu.h"
#include "QTKMessageBoxEx.h"
#include "QTKProjectPath.h"
#include "QTKProjectPlatform.h"
#include "QTKProjectSetting.h"
#include "SUUpdater.h"
#include "ravel_chat_data.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

// Shadow band on every side, returned by mainTransparentMargins and used again in
// resetControlLocation.
constexpr int kTransparentMargin = 8;
// The work area starts below the title band and keeps the frame's margin elsewhere.
constexpr int kWorkAreaTop = 30;
// Fixed size of the preferences dialog, which has three pages and a finish page.
const QSize kPreferencesSize(516, 581);
// Text wrap width of the exit question.
constexpr int kCloseQuestionWidth = 250;
// Below the application data: where a crash's copies of the decrypted and previewed
// chats wait for their deletion.
const char kLeftoverFolder[] = "/Temp/leftovers";

} // namespace

// Init is called from this constructor body, so the virtual hooks it calls resolve to this class's
// overrides.
MainWindow::MainWindow(QWidget* parent)
    : QTKInitMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);

    // Lets the transparent margins show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    Init(InitNormal);
    setStretchPolicy(StretchNone);
    setStretchWidth(0);
    // Runs after Init, so the paths and settings it reads are already set up.
    removeCrashLeftovers();
}

MainWindow::~MainWindow()
{
    // First, so that the backup history is written while everything it needs still exists.
    delete m_mainWidget;
    // Deleting the widget detaches it from the central widget, so Qt's later deletion of child
    // widgets does not reach it a second time.
    m_mainWidget = nullptr;
    // The shared singletons are released only after the main widget, which may still use them
    // while it is deleted.
    QClearDirListThread::releaseClearObject();
    SUUpdater::releaseUpdater();
}

// Five paths, each of which OnClose hands to the clearing object; the preview cache root gets a
// trailing slash and the download folder already ends with one.
QStringList MainWindow::temporaryFolders()
{
    const QString appData = QTKProjectPath::getAppDataPath(QString(), QString());
    return {previewCacheRootFolder() + QLatin1Char('/'), appData + QStringLiteral("/Temp/backup"),
            decryptRootFolder(), appData + QLatin1String(kLeftoverFolder),
            appData + QStringLiteral("/download/")};
}

// The leftovers folder is queued first, so whatever an earlier cut-short deletion left there goes
// as well.
void MainWindow::removeCrashLeftovers()
{
    const QString appData = QTKProjectPath::getAppDataPath(QString(), QString());
    const QString leftovers = appData + QLatin1String(kLeftoverFolder);
    QStringList toDelete{leftovers};
    for (const QString& path : {decryptRootFolder(), previewCacheRootFolder()}) {
        const QFileInfo found(path);
        // Moved aside at once (a link as the link itself), so that no decryption or scan
        // started now meets the deletion, which may take long for large backups.
        if ((found.exists() || found.isSymLink()) && QFileUtil::createPrivateDirectory(leftovers))
            QDir().rename(path, QFileUtil::validFileName(leftovers + QLatin1Char('/') + found.fileName()));
        // The folder stays queued in place when it could not be moved.
        toDelete << path;
    }
    // The chat-data library's plain copies of databases that a killed check was reading.
    devdata_remove_leftover_copies();
    // Left-overs of a deletion that was cut short go too.
    QClearDirListThread* clean = QClearDirListThread::getClearObject();
    // The list holds the leftovers folder and both original paths; after a successful rename the
    // originals no longer exist, otherwise they are deleted where they are.
    clean->addFolderPath(toDelete);
    clean->stopClear();
}

bool MainWindow::isOperationRunning() const
{
    // False when there is no main widget yet.
    return m_mainWidget && m_mainWidget->isRunning();
}

void MainWindow::stopOperations()
{
    if (m_mainWidget)
        m_mainWidget->StopOperate();
}

// Nothing is deleted or stopped while the question is open; declining leaves m_closeApproved false
// and the window open.
void MainWindow::OnClose()
{
    if (isOperationRunning()) {
        QTKMessageBoxEx question(this);
        question.setObjectName(QStringLiteral("closeQuestion"));
        question.setMessageIcon(QTKMessageBox::Help);
        question.setDrawTextMaxWidth(kCloseQuestionWidth);
        question.setMessage(tr("The program is running. Are you sure you want to exit?"));
        question.showOKAndCancelButton();
        question.getButtonOK()->setText(tr("Exit"));
        // Any result other than Ok, whether Cancel or the box closed, ends the close here.
        if (question.exec() != QMessageBox::Ok)
            return;
    }
    // The flows stop before their temporary folders are queued, so no running flow is still
    // writing into a folder being deleted.
    stopOperations();
    QClearDirListThread* clean = QClearDirListThread::getClearObject();
    clean->addFolderPath(temporaryFolders());
    // The wait dialog appears only when the clearing object reports unfinished work; otherwise the
    // close goes on at once.
    if (!clean->getIsComplete()) {
        QClearWaitDlg wait(this);
        CenterDlg(wait);
        wait.exec();
    }
    // Only an empty folder goes: rmdir neither empties it nor follows a link.
    QDir(QTKProjectPath::getAppDataPath(QString(), QString())).rmdir(QStringLiteral("Temp"));
    // Set before the base OnClose starts the fade, so the close that follows passes through
    // closeEvent.
    m_closeApproved = true;
    QTKInitMainWindow::OnClose();
}

// A close from the desktop, for example Alt+F4 during a backup, is refused and OnClose is queued
// with a zero timer, so the question opens after this event has returned. Once approved, or while
// hidden, the base class handles the close.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closeApproved && isVisible()) {
        event->ignore();
        QTimer::singleShot(0, this, &MainWindow::OnClose);
        return;
    }
    QTKInitMainWindow::closeEvent(event);
}

void MainWindow::InitMenu()
{
    QTKInitMainWindow::InitMenu();
    // The base builds these two actions because mainMenuFlag returns 1; they are only taken out of
    // the menu and stay children of the window.
    for (const char* hidden : {"actHome", "actFAQs"})
        helpMenu()->removeAction(findChild<QAction*>(QLatin1String(hidden)));
}

int MainWindow::mainMenuFlag() const
{
    // A value of 1 makes the base class add user guide, FAQs and support center entries.
    return 1;
}

void MainWindow::ActOnAbout()
{
    QTKAboutDlg about(this);
    about.setShowVisitMode(QTKAboutDlg::VisitSentence);
    about.setShowStyle(QTKAboutDlg::StyleFitted);
    CenterDlg(about);
    about.exec();
}

// Each page gets a fixed height from getWgtHeight. The application translator is taken out for as
// long as the dialog is open, and LangugeChangeSet at the end puts it back whatever the result.
// When the General page reports a language change, it also reloads the language.
void MainWindow::ActOnPreferDlg()
{
    QPreferencesDlg dialog(this);
    dialog.setFixedSize(kPreferencesSize);
    CenterDlg(dialog);
    auto* general = new GeneralWidget;
    auto* backup = new QBackupPreferWgt;
    auto* exportPage = new QExportPreferWgt;
    for (QBasePreferWgt* page : std::initializer_list<QBasePreferWgt*>{general, backup, exportPage}) {
        page->setFixedHeight(page->getWgtHeight());
        dialog.addPreferWgt(page, QString());
    }
    dialog.setLanguge(QTKProjectSetting::getLanguageType());
    dialog.addFinishWgt();
    connect(general, &GeneralWidget::sendUpdate, this, &MainWindow::setAutoUpdate);
    connect(general, &GeneralWidget::sendLanguageType, &dialog, &QPreferencesDlg::setLanguge);
    connect(general, &GeneralWidget::emitLogEnable, this, &MainWindow::setLogEnable);
    connect(general, &GeneralWidget::emitLangugeChangeSet, this, &MainWindow::LangugeChangeSet);
    if (translator())
        QCoreApplication::removeTranslator(translator());
    const int result = dialog.exec();
    // Read from the page while the dialog object still exists; it is used below whether or not the
    // dialog was accepted.
    const bool languageChanged = general->getChangeLanguage();
    // Written now as well as at exit, so that a crash later keeps what was chosen.
    if (result == QDialog::Accepted) {
        if (QProjectSetting* setting = QProjectSetting::current())
            setting->saveValues();
    }
    LangugeChangeSet(languageChanged);
}

QString MainWindow::getDID()
{
    // Cached for the process; an empty answer from the platform leaves the cache empty, so the
    // next call asks again.
    static QString machineId;
    if (machineId.isEmpty())
        machineId = QString::fromUtf8(QTKProjectPlatform::machineIdentifier());
    return machineId;
}

const QAnalyticsIdentity& MainWindow::analyticsIdentity() const
{
    return m_analyticsIdentity;
}

QMainWidget* MainWindow::mainWidget() const
{
    return m_mainWidget;
}

void MainWindow::showHomeView(bool home)
{
    const QString picture = home ? QStringLiteral("/image/background.png") : QStringLiteral("/image/background2.png");
    // The resource switches between the two backgrounds as the main widget reports home or a
    // function page.
    setBackgroundImage(QTKProjectPath::getResourcePath(picture), false);
}

void MainWindow::retranslateUi()
{
    QTKInitMainWindow::retranslateUi();
    if (m_mainWidget)
        m_mainWidget->retranslateUi();
}

// Runs first inside Init, before the frame reads the project config. The settings are loaded and
// registered before the analytics identity is built from them and the machine id.
void MainWindow::InitProjectInfo()
{
    QInitProject::InitProject(this);
    QInitCtrlStyle::InitProjectStyle();

    auto* setting = new QProjectSetting;
    setting->loadAppPath();
    QTKProjectSetting::projectInstance()->setProDataConfig(setting);
    // The stored auto-update choice takes effect at start.
    QTKProjectPlatform::setAutoCheckUpdate(setting->m_autoUpdate);

    m_analyticsIdentity = QAnalyticsIdentity::fromSettings(*setting, getDID());
    QTKGAManager* analytics = QTKGAManager::GAManager();
    analytics->initGaConfigId(m_analyticsIdentity.clientId, m_analyticsIdentity.productTitle, QString(),
                              m_analyticsIdentity.measurementId, m_analyticsIdentity.apiSecret, QString());
    analytics->setCollectEndpoint(setting->m_gaEndpoint);
    analytics->loadGAConfigureFile(QTKProjectPath::getResourcePath(QStringLiteral("/GAConfigure.dat")));
}

void MainWindow::InitMessageBox()
{
    QInitProject::InitMessageBox();
}

QMargins MainWindow::mainTransparentMargins() const
{
    // 8 pixels on each side.
    return QMargins(kTransparentMargin, kTransparentMargin, kTransparentMargin, kTransparentMargin);
}

void MainWindow::resetControlLocation()
{
    QTKInitMainWindow::resetControlLocation();
    if (m_mainWidget) {
        // For an 800 by 600 window the work area runs from (8,30) to (791,591), which is 784 by
        // 562 pixels.
        m_mainWidget->setGeometry(QRect(QPoint(kTransparentMargin, kWorkAreaTop),
                                      QPoint(width() - 1 - kTransparentMargin, height() - 1 - kTransparentMargin)));
    }
}

void MainWindow::InitBtn()
{
    QTKInitMainWindow::InitBtn();
    // Only the restore button is managed by showMaxOrRestore; hiding maximize here takes that size
    // switch away.
    maximizeButton()->hide();
    // Created inside Init before InitMenu and InitLogPath, so InitLogPath can already report the
    // history file that was set aside.
    m_mainWidget = new QMainWidget(Wat_Ui::Project_AllApps, centralWidget());
    connect(m_mainWidget, &QMainWidget::emitShowHomeView, this, &MainWindow::showHomeView);
}

void MainWindow::InitLogInfo()
{
    // With the log switched off, logging is disabled and no log path is set up at all.
    if (isLogSwitchedOff()) {
        MMLogEnable(0);
        return;
    }
    QTKInitMainWindow::InitLogInfo();
}

void MainWindow::InitLogPath()
{
    // Runs after the base class has opened the log file; setLogEnable calls it again when the log
    // is switched on, so these notices are written then too.
    QTKInitMainWindow::InitLogPath();
    const QProjectSetting* setting = QProjectSetting::current();
    if (setting && !setting->setAsidePath().isEmpty()) {
        MMLog("[UI] Settings file could not be read; kept as %s, defaults in use",
              QFile::encodeName(setting->setAsidePath()).constData());
    }
    // With no settings object the loop runs over an empty list.
    for (const QString& folder : setting ? setting->unusableFolders() : QStringList())
        MMLog("[UI] Setting %s names no usable folder; the default is used", qUtf8Printable(folder));
    if (m_mainWidget && !m_mainWidget->historySetAsidePath().isEmpty()) {
        MMLog("[UI] Backup history could not be read; kept as %s, starting with an empty list",
              QFile::encodeName(m_mainWidget->historySetAsidePath()).constData());
    }
}

// True only for settings that report they were read from file with m_showLogs false; fresh or
// unreadable settings keep the log on.
bool MainWindow::isLogSwitchedOff() const
{
    const QProjectSetting* setting = QProjectSetting::current();
    return setting && setting->isLoadedFromFile() && !setting->m_showLogs;
}
