/*
 * The top-level window, built on the QTKInitMainWindow start-up hooks it overrides.
 * InitProjectInfo creates the QProjectSetting, hands it to the project instance and derives the
 * update flag and analytics identity from it. The log hooks read those settings back through
 * projectSetting(). InitBtn creates the page switcher, and resetControlLocation fits it inside the
 * transparent margin below the title band.
 */
#include "MainWindow.h"

#include "MMLog.h"
#include "QInitCtrlStyle.h"
#include "QInitProject.h"
#include "QMainWidget.h"
#include "QProjectSetting.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"
#include "QTKProjectPlatform.h"
#include "QTKProjectSetting.h"

#include <QFile>

namespace {

constexpr int kTransparentMargin = 8;
// The work area starts below the title band and keeps the frame's margin elsewhere.
constexpr int kWorkAreaTop = 30;

QProjectSetting* projectSetting()
{
    // Null when no configuration is stored or it is not a QProjectSetting, so every caller checks.
    return dynamic_cast<QProjectSetting*>(QTKProjectSetting::projectInstance()->getProDataConfig());
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QTKInitMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);

    setAttribute(Qt::WA_TranslucentBackground);
    Init(InitNormal);
    setStretchPolicy(StretchNone);
    setStretchWidth(0);
}

MainWindow::~MainWindow()
{
    // First, so that the backup history is written while everything it needs still exists.
    delete m_mainWidget;
    // Cleared, so the checks in retranslateUi and resetControlLocation find no page afterwards.
    m_mainWidget = nullptr;
}

QString MainWindow::getDID()
{
    // Cached for the whole process; an empty identifier is fetched again on the next call.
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
    setBackgroundImage(QTKProjectPath::getResourcePath(picture), false);
}

void MainWindow::retranslateUi()
{
    QTKInitMainWindow::retranslateUi();
    if (m_mainWidget)
        m_mainWidget->retranslateUi();
}

void MainWindow::InitProjectInfo()
{
    QInitProject::InitProject(this);
    QInitCtrlStyle::InitProjectStyle();

    auto* setting = new QProjectSetting;
    // Loaded before the update flag and the analytics identity read from it.
    setting->loadAppPath();
    QTKProjectSetting::projectInstance()->setProDataConfig(setting);
    QTKProjectPlatform::setAutoCheckUpdate(setting->m_autoUpdate);

    m_analyticsIdentity = QAnalyticsIdentity::fromSettings(*setting, getDID());
}

void MainWindow::InitMessageBox()
{
    QInitProject::InitMessageBox();
}

QMargins MainWindow::mainTransparentMargins() const
{
    return QMargins(kTransparentMargin, kTransparentMargin, kTransparentMargin, kTransparentMargin);
}

void MainWindow::resetControlLocation()
{
    QTKInitMainWindow::resetControlLocation();
    if (m_mainWidget) {
        // An 800x600 window gives corners (8, 30) and (791, 591), a 784x562 work area.
        m_mainWidget->setGeometry(QRect(QPoint(kTransparentMargin, kWorkAreaTop),
                                      QPoint(width() - 1 - kTransparentMargin, height() - 1 - kTransparentMargin)));
    }
}

void MainWindow::InitBtn()
{
    QTKInitMainWindow::InitBtn();
    maximizeButton()->hide();
    // Made here, not in the constructor; until then retranslateUi and resetControlLocation skip
    // it.
    m_mainWidget = new QMainWidget(Wat_Ui::Project_AllApps, centralWidget());
    connect(m_mainWidget, &QMainWidget::emitShowHomeView, this, &MainWindow::showHomeView);
}

void MainWindow::InitLogInfo()
{
    // Switched off only when the settings were read from a file and say so. Unread settings keep
    // the log on, so InitLogPath can report the file that was set aside.
    if (isLogSwitchedOff()) {
        MMLogEnable(0);
        return;
    }
    QTKInitMainWindow::InitLogInfo();
}

void MainWindow::InitLogPath()
{
    QTKInitMainWindow::InitLogPath();
    const QProjectSetting* setting = projectSetting();
    if (setting && !setting->setAsidePath().isEmpty()) {
        MMLog("[UI] Settings file could not be read; kept as %s, defaults in use",
              QFile::encodeName(setting->setAsidePath()).constData());
    }
}

bool MainWindow::isLogSwitchedOff() const
{
    const QProjectSetting* setting = projectSetting();
    return setting && setting->isLoadedFromFile() && !setting->m_showLogs;
}
