/*
 * Builds a frameless translucent main window in a fixed order. The subclass hooks for project info
 * and message boxes run first. Then the window gets its flags, background picture, drag height,
 * title text, font and colour. After that come four image buttons for close, minimize, maximize
 * and restore, then the log file with its header lines, and last the interface language through a
 * translator. Maximize and restore share one spot, and only one of them is visible after each
 * toggle. The translator is owned here: a new language replaces it, and the destructor uninstalls
 * and deletes it and releases the project config.
 */
#include "QTKInitMainWindow.h"

#include "MMLog.h"
#include "QDialogColseAnimation.h"
#include "QProjectConfig.h"
#include "QBaseCommonAppConfigure.h"
#include "QTKBaseButton.h"
#include "QTKInitStyleManager.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"
#include "QTKTranslator.h"
#include "QUiCommonInterface.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// Pixel offsets from the left transparent margin. The title starts 50 in; close sits 5 in,
// minimize 25 and maximize 45, with restore on top of maximize. All the buttons sit 5 below the
// top margin.
constexpr int kTitleFontSize = 14;
constexpr int kTitleLeftOffset = 50;
constexpr int kButtonInset = 5;
constexpr int kMinimizeOffset = 25;
constexpr int kMaximizeOffset = 45;

const char* const kProductName = "Corvane Parlowe";
const char* const kProductVersion = "1.0.0.4";
const char* const kLogFileName = "log.txt";

QString resource(const char* relative)
{
    return QTKProjectPath::getResourcePath(QString::fromLatin1(relative));
}

} // namespace

QTKInitMainWindow::QTKInitMainWindow(QWidget* parent)
    : QTKMainWindow(parent, DrawMainFrame)
{
}

QTKInitMainWindow::~QTKInitMainWindow()
{
    // Removed from the application before deletion so the application keeps no pointer to a freed
    // translator.
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator);
    delete m_translator;
    QProjectConfig::releaseProjectConfig();
}

void QTKInitMainWindow::Init(InitVersion version)
{
    // Stored first, because InitLogInfo reads it later in this call.
    m_initVersion = version;
    InitProjectInfo();
    InitMessageBox();

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_MouseTracking);
    if (centralWidget())
        centralWidget()->setAttribute(Qt::WA_MouseTracking);

    setBackgroundImage(resource("/image/background.png"), true);
    const QProjectConfig* config = QProjectConfig::getProjectConfig();
    // The draggable top band covers the transparent top margin plus the dialog's top height.
    setMoveTopHeight(config->getTransparentMargins().top() + config->dlgTop());
    setWindowTitle(config->projectName());

    const QMargins margins = mainTransparentMargins();
    setTransparentW(margins.left(), margins.top(), margins.right(), margins.bottom());
    setDlgTitle(config->projectName());
    setTitleRect(QRect(margins.left() + kTitleLeftOffset, margins.top(), 0, 0));
    setAlignment(Qt::AlignCenter);

    QFont titleFont = config->font();
    titleFont.setPixelSize(kTitleFontSize);
    setFont(titleFont);
    QPalette titlePalette = palette();
    // The title colour comes from the project palette and is set for all colour groups, so it
    // stays the same when the window is inactive.
    titlePalette.setColor(QPalette::All, QPalette::WindowText,
                          QTKInitStyleManager::getInstance()->projectPalette().textColor);
    setPalette(titlePalette);

    InitBtn();
    InitLogInfo();
    InitLanguge();
    // Runs even when setLanguge returned early because the translate file is missing, so the
    // tooltips are set after Init in any case.
    retranslateUi();
}

void QTKInitMainWindow::retranslateUi()
{
    m_closeButton->setToolTip(tr("Close"));
    m_maxButton->setToolTip(tr("Maximize"));
    m_restoreButton->setToolTip(tr("Restore"));
    m_minButton->setToolTip(tr("Minimize"));
}

void QTKInitMainWindow::OnClose()
{
    QDialogColseAnimation::ColseTransparentAnimation(*this);
}

void QTKInitMainWindow::OnMaxSize()
{
    // Maximize and restore both go through the same toggle; which of the two buttons is visible
    // shows the direction.
    OnBtnMax();
}

void QTKInitMainWindow::OnRestoreSize()
{
    OnBtnMax();
}

void QTKInitMainWindow::OnBtnMax()
{
    QTKMainWindow::OnBtnMax();
    // Swaps which of maximize and restore is visible once the size has changed.
    showMaxOrRestore();
}

void QTKInitMainWindow::resetControlLocation()
{
    QTKMainWindow::resetControlLocation();
    // Layout can be requested before InitBtn has made the buttons. All four are made together, so
    // testing one of them is enough.
    if (!m_closeButton)
        return;
    const QMargins margins = mainTransparentMargins();
    const int top = margins.top() + kButtonInset;
    m_closeButton->move(margins.left() + kButtonInset, top);
    m_minButton->move(margins.left() + kMinimizeOffset, top);
    m_maxButton->move(margins.left() + kMaximizeOffset, top);
    // Restore shares the maximize spot, and showMaxOrRestore keeps just one of them visible.
    m_restoreButton->move(m_maxButton->pos());
}

QTKBaseButton* QTKInitMainWindow::addTitleButton(const char* picture)
{
    auto* button = new QTKBaseButton(this);
    button->setButtonImage(resource(picture), true);
    // NoFocus keeps a click on a title button from taking keyboard focus away from the content.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void QTKInitMainWindow::InitBtn()
{
    m_closeButton = addTitleButton("/image/btn_close.png");
    m_minButton = addTitleButton("/image/btn_min.png");
    m_maxButton = addTitleButton("/image/btn_max.png");
    m_restoreButton = addTitleButton("/image/btn_restore.png");
    connect(m_closeButton, &QTKBaseButton::clicked, this, &QTKInitMainWindow::OnClose);
    connect(m_minButton, &QTKBaseButton::clicked, this, &QWidget::showMinimized);
    connect(m_maxButton, &QTKBaseButton::clicked, this, &QTKInitMainWindow::OnMaxSize);
    connect(m_restoreButton, &QTKBaseButton::clicked, this, &QTKInitMainWindow::OnRestoreSize);
    // Sets the first visibility to match the window's current size.
    showMaxOrRestore();
}

void QTKInitMainWindow::showMaxOrRestore()
{
    m_maxButton->setVisible(!isMaxSize());
    m_restoreButton->setVisible(isMaxSize());
}

void QTKInitMainWindow::InitLogInfo()
{
    // The log is opened only for InitNormal.
    if (m_initVersion != InitNormal)
        return;
    MMLogEnable(1);
    InitLogPath();
}

void QTKInitMainWindow::InitLogPath()
{
    const QString folder = QTKProjectPath::getLogFilePath(QStringLiteral("Corvane"), QString::fromLatin1(kProductName));
    // The full log path is recorded in the settings, while the log library gets the folder and the
    // file name separately. encodeName converts the folder into the file system's encoding.
    QTKProjectSetting::setLogFilePath(folder + QLatin1Char('/') + QLatin1String(kLogFileName));
    MMLogInit(QFile::encodeName(folder).constData(), kLogFileName);
    MMLog("[UI] --------------- %s (version %s) ---------------", kProductName, kProductVersion);
    // __DATE__ and __TIME__ are fixed when this file is compiled.
    MMLog("[UI] Build Time: %s, %s", __DATE__, __TIME__);
    MMLog("[UI] System Version :%s", QUiCommonInterface::SystemVersionInfo().toUtf8().constData());
}

void QTKInitMainWindow::InitLanguge()
{
    // The system language becomes the default. With the common app configuration, an empty display
    // language is filled with that default and then used. Otherwise the language item is read from
    // the settings, with the default as fallback.
    QTKProjectSetting::useSystemLangAsDefault();
    QString name = QTKProjectSetting::getDefaultLangName();
    auto* setting = dynamic_cast<QBaseCommonAppConfigure*>(QTKProjectSetting::projectInstance()->getProDataConfig());
    if (setting) {
        if (setting->m_displayLanguage.isEmpty())
            setting->m_displayLanguage = name;
        name = setting->m_displayLanguage;
    } else {
        name = QTKProjectSetting::GetItemValue(QLatin1String(QTKProjectSetting::kLanguageItemTag),
                                               QLatin1String(QTKProjectSetting::kLanguageNameKey), name);
    }
    const LanguageInfo entry =
        QTKProjectSetting::GetLanguageFile(resource("/Language/Language.xml"), name);
    QTKProjectSetting::setLanguageType(entry.langName);
    setLanguge(entry.langName);
}

bool QTKInitMainWindow::setLanguge(const QString&)
{
    const QString path = resource("/Language/Translate.xml");
    // Without the translate file nothing changes, and the previous translator stays installed.
    if (!QFile::exists(path))
        return false;
    // The old translator is uninstalled before deletion; otherwise the application would keep a
    // pointer to freed memory.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
    }
    auto* translator = new QTKTranslator;
    translator->loadFile(path);
    QCoreApplication::installTranslator(translator);
    // Takes the language type that InitLanguge stored just before this call.
    translator->setCurLanguage(QTKProjectSetting::getLanguageType());
    m_translator = translator;
    retranslateUi();
    // The texts have changed, so the tooltips are refreshed and the controls laid out again.
    resetControlLocation();
    return true;
}

QTKBaseButton* QTKInitMainWindow::closeButton() const { return m_closeButton; }
QTKBaseButton* QTKInitMainWindow::minimizeButton() const { return m_minButton; }
QTKBaseButton* QTKInitMainWindow::maximizeButton() const { return m_maxButton; }
QTKBaseButton* QTKInitMainWindow::restoreButton() const { return m_restoreButton; }
