/*
 * Provides the frameless main window that the program's window derives from. Init runs a fixed
 * sequence: project info and message boxes, frame flags, background, title, then buttons, menu,
 * log, language and the first translation. That order matters, because retranslateUi uses the
 * title buttons without checking them. The help menu's actions open web pages or the log folder,
 * and when nothing opens they show the address in a selectable message. The language setup
 * replaces the installed translator, retranslates the interface and lays the title buttons out
 * again.
 */
#include "QTKInitMainWindow.h"

#include "MMLog.h"
#include "MMLogBuild.h"
#include "QDialogColseAnimation.h"
#include "QProductVersion.h"
#include "QProjectConfig.h"
#include "QBaseCommonAppConfigure.h"
#include "QInitCtrlStyle.h"
#include "QTKAboutDlg.h"
#include "QTKBaseButton.h"
#include "QTKInitStyleManager.h"
#include "QTKMenu.h"
#include "QTKProductSetting.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"
#include "QTKTranslator.h"
#include "QTextMessageBox.h"
#include "QUiCommonInterface.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

namespace {

// Title text size in pixels, and the offsets of the title and title buttons from the left margin.
constexpr int kTitleFontSize = 14;
constexpr int kTitleLeftOffset = 50;
constexpr int kButtonInset = 5;
// With 8-pixel margins, close sits at x 13, minimize at 33 and maximize or restore at 53, all at y
// 13.
constexpr int kMinimizeOffset = 25;
constexpr int kMaximizeOffset = 45;
// The menu button sits at the right end of the title band, the menu opens below it.
constexpr int kMenuButtonRightInset = 10;
constexpr int kMenuGap = 4;

// Product name used for the log folder and the log's header line.
const char* const kProductName = "Corvane Parlowe";
const char* const kLogFileName = "log.txt";

// Turns a path relative to the resource folder into a full path.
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
    // The translator is uninstalled before it is deleted, so the application holds no pointer to
    // it afterwards.
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator);
    delete m_translator;
    QProjectConfig::releaseProjectConfig();
}

// Called from a derived constructor, the hooks below run that class's overrides. InitProjectInfo
// must come first, since the project config is read right after it.
void QTKInitMainWindow::Init(InitVersion version)
{
    m_initVersion = version;
    InitProjectInfo();
    InitMessageBox();

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_MouseTracking);
    if (centralWidget())
        centralWidget()->setAttribute(Qt::WA_MouseTracking);

    setBackgroundImage(resource("/image/background.png"), true);
    const QProjectConfig* config = QProjectConfig::getProjectConfig();
    // The sum of the config's top transparent margin and its dialog top is handed to
    // setMoveTopHeight.
    setMoveTopHeight(config->getTransparentMargins().top() + config->dlgTop());
    setWindowTitle(config->projectName());

    const QMargins margins = mainTransparentMargins();
    setTransparentW(margins.left(), margins.top(), margins.right(), margins.bottom());
    setDlgTitle(config->projectName());
    // The title starts 50 pixels right of the left margin, for example at x 58 with 8-pixel
    // margins.
    setTitleRect(QRect(margins.left() + kTitleLeftOffset, margins.top(), 0, 0));
    setAlignment(Qt::AlignCenter);

    QFont titleFont = config->font();
    titleFont.setPixelSize(kTitleFontSize);
    setFont(titleFont);
    QPalette titlePalette = palette();
    titlePalette.setColor(QPalette::All, QPalette::WindowText,
                          QTKInitStyleManager::getInstance()->projectPalette().textColor);
    setPalette(titlePalette);

    InitBtn();
    InitMenu();
    InitLogInfo();
    InitLanguge();
    // Must follow InitBtn, since the buttons are used here without null checks.
    retranslateUi();
}

void QTKInitMainWindow::retranslateUi()
{
    if (m_helpMenu) {
        m_helpMenu->setTitle(tr("Help"));
        // Every entry follows the language, so the menu never shows two.
        const QList<QPair<QAction*, const char*>> texts = {
            {m_actHome, QT_TR_NOOP("Home")},
            {m_actHelp, QT_TR_NOOP("Help")},
            {m_actAbout, QT_TR_NOOP("About")},
            {m_actPrefer, QT_TR_NOOP("Preferences")},
            {m_actUpdates, QT_TR_NOOP("Check for Updates")},
            {m_actShowLog, QT_TR_NOOP("Show Logs...")},
            {m_actUserGuide, QT_TR_NOOP("User Guide")},
            {m_actFAQs, QT_TR_NOOP("FAQs")},
            {m_actSupport, QT_TR_NOOP("Support Center")},
        };
        for (const auto& text : texts) {
            // Actions never created, such as user guide without mainMenuFlag 1, are skipped.
            if (text.first)
                text.first->setText(tr(text.second));
        }
    }
    m_closeButton->setToolTip(tr("Close"));
    m_maxButton->setToolTip(tr("Maximize"));
    m_restoreButton->setToolTip(tr("Restore"));
    m_menuButton->setToolTip(tr("Menu"));
    m_minButton->setToolTip(tr("Minimize"));
}

void QTKInitMainWindow::OnClose()
{
    // Fades the window out.
    QDialogColseAnimation::ColseTransparentAnimation(*this);
}

void QTKInitMainWindow::OnMenu()
{
    if (!m_helpMenu)
        return;
    const QSize menuSize = m_helpMenu->sizeHint();
    // Aligns the menu's right edge with the button's right edge, 4 pixels below it. For example, a
    // 30 by 20 button and a 200-pixel-wide menu give the local point (-170, 24).
    const QPoint below(m_menuButton->width() - menuSize.width(), m_menuButton->height() + kMenuGap);
    m_helpMenu->popup(m_menuButton->mapToGlobal(below));
}

void QTKInitMainWindow::OnMaxSize()
{
    // Maximize and restore both toggle the size through OnBtnMax.
    OnBtnMax();
}

void QTKInitMainWindow::OnRestoreSize()
{
    OnBtnMax();
}

void QTKInitMainWindow::OnBtnMax()
{
    QTKMainWindow::OnBtnMax();
    // Swaps the visibility of maximize and restore to match the new size.
    showMaxOrRestore();
}

void QTKInitMainWindow::resetControlLocation()
{
    QTKMainWindow::resetControlLocation();
    // Layout can run before InitBtn has created the buttons; nothing is placed then.
    if (!m_closeButton)
        return;
    const QMargins margins = mainTransparentMargins();
    const int top = margins.top() + kButtonInset;
    m_closeButton->move(margins.left() + kButtonInset, top);
    m_minButton->move(margins.left() + kMinimizeOffset, top);
    m_maxButton->move(margins.left() + kMaximizeOffset, top);
    // Restore shares maximize's place; showMaxOrRestore keeps only one of them visible.
    m_restoreButton->move(m_maxButton->pos());
    // Right-aligned: in an 800-pixel window with an 8-pixel margin and a 20-pixel button, it lands
    // at x 762.
    m_menuButton->move(width() - margins.right() - kMenuButtonRightInset - m_menuButton->width(), top);
}

QTKBaseButton* QTKInitMainWindow::addTitleButton(const char* picture)
{
    auto* button = new QTKBaseButton(this);
    button->setButtonImage(resource(picture), true);
    // Clicking a title button does not take keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void QTKInitMainWindow::InitBtn()
{
    m_closeButton = addTitleButton("/image/btn_close.png");
    m_closeButton->setObjectName(QStringLiteral("btnClose"));
    m_minButton = addTitleButton("/image/btn_min.png");
    m_minButton->setObjectName(QStringLiteral("btnMin"));
    m_maxButton = addTitleButton("/image/btn_max.png");
    m_maxButton->setObjectName(QStringLiteral("btnMax"));
    m_restoreButton = addTitleButton("/image/btn_restore.png");
    m_restoreButton->setObjectName(QStringLiteral("btnRestore"));
    m_menuButton = addTitleButton("/image/btn_menu.png");
    m_menuButton->setObjectName(QStringLiteral("btnMenu"));
    connect(m_menuButton, &QTKBaseButton::clicked, this, &QTKInitMainWindow::OnMenu);
    connect(m_closeButton, &QTKBaseButton::clicked, this, &QTKInitMainWindow::OnClose);
    connect(m_minButton, &QTKBaseButton::clicked, this, &QWidget::showMinimized);
    connect(m_maxButton, &QTKBaseButton::clicked, this, &QTKInitMainWindow::OnMaxSize);
    connect(m_restoreButton, &QTKBaseButton::clicked, this, &QTKInitMainWindow::OnRestoreSize);
    // Sets the first visibility of maximize and restore before any toggle.
    showMaxOrRestore();
}

QAction* QTKInitMainWindow::addAction(const char* name, void (QTKInitMainWindow::*slot)())
{
    // Parented to the window; its text is set by retranslateUi.
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, slot);
    return action;
}

int QTKInitMainWindow::mainMenuFlag() const
{
    // 0 leaves out the user guide, FAQs and support center entries.
    return 0;
}

void QTKInitMainWindow::InitMenu()
{
    m_actHome = addAction("actHome", &QTKInitMainWindow::ActOnHome);
    m_actHelp = addAction("actHelp", &QTKInitMainWindow::ActOnHelp);
    m_actAbout = addAction("actAbout", &QTKInitMainWindow::ActOnAbout);
    m_actPrefer = addAction("actPreferences", &QTKInitMainWindow::ActOnPreferDlg);
    m_actUpdates = addAction("actCheckUpdates", &QTKInitMainWindow::ActOnUpdates);
    // Guarded because setLogEnable may already have created this action.
    if (!m_actShowLog)
        m_actShowLog = addAction("actShowLogs", &QTKInitMainWindow::ActShowLog);
    if (mainMenuFlag() == 1) {
        m_actUserGuide = addAction("actUserGuide", &QTKInitMainWindow::ActOnUserGuide);
        m_actFAQs = addAction("actFAQs", &QTKInitMainWindow::ActOnFAQs);
        m_actSupport = addAction("actSupportCenter", &QTKInitMainWindow::ActOnSupportCenter);
    }

    m_helpMenu = new QTKMenu(this);
    m_helpMenu->setObjectName(QStringLiteral("menuHelp"));
    QInitCtrlStyle::InitTkMenu(m_helpMenu);
    // Order: Preferences, Home, separator, then the three extra entries and a separator when
    // mainMenuFlag is 1, then updates, logs and About.
    m_helpMenu->addAction(m_actPrefer);
    m_helpMenu->addAction(m_actHome);
    m_helpMenu->addSeparator();
    if (mainMenuFlag() == 1) {
        m_helpMenu->addAction(m_actUserGuide);
        m_helpMenu->addAction(m_actFAQs);
        m_helpMenu->addAction(m_actSupport);
        m_helpMenu->addSeparator();
    }
    m_helpMenu->addAction(m_actUpdates);
    m_helpMenu->addAction(m_actShowLog);
    m_helpMenu->addAction(m_actAbout);
}

QTKMenu* QTKInitMainWindow::helpMenu() const
{
    return m_helpMenu;
}

void QTKInitMainWindow::openWebPage(const QString& address)
{
    // A failure is logged, then the address is shown so the user can copy it.
    if (QDesktopServices::openUrl(QUrl(address)))
        return;
    MMLog("[UI] Could not open the web page %s", address.toUtf8().constData());
    showUnopenedPlace(tr("No web browser could be opened. Copy this address into your browser:"), address);
}

void QTKInitMainWindow::showUnopenedPlace(const QString& message, const QString& place)
{
    QTextMessageBox box(this);
    box.setObjectName(QStringLiteral("unopenedPlaceMessage"));
    // Both parts are HTML-escaped, so the place is shown literally, two line breaks below the
    // message.
    box.setShowMessage(message.toHtmlEscaped() + QStringLiteral("<br/><br/>") + place.toHtmlEscaped(), QString(),
                       QTKMessageBox::Warning, QTKMessageBox::StyleOk);
    // Selectable, so the place can be copied.
    box.messageLabel()->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

void QTKInitMainWindow::ActOnHome()
{
    openWebPage(QTKProductSetting::getProductHomeUrl());
}

void QTKInitMainWindow::ActOnHelp()
{
    openWebPage(QTKProductSetting::getProductHelpUrl());
}

void QTKInitMainWindow::ActOnUserGuide()
{
    openWebPage(QTKProductSetting::getProductUserGuideUrl());
}

void QTKInitMainWindow::ActOnFAQs()
{
    openWebPage(QTKProductSetting::getProductFAQsUrl());
}

void QTKInitMainWindow::ActOnSupportCenter()
{
    openWebPage(QTKProductSetting::getProductSupportCenterUrl());
}

void QTKInitMainWindow::ActOnProductPage()
{
    openWebPage(QTKProductSetting::getProductPageUrl());
}

void QTKInitMainWindow::ActOnAbout()
{
    QTKAboutDlg about(this);
    CenterDlg(about);
    about.exec();
}

void QTKInitMainWindow::ActOnPreferDlg()
{
}

void QTKInitMainWindow::ActOnUpdates()
{
    QTKProductSetting::checkForUpdate();
}

void QTKInitMainWindow::setAutoUpdate(bool on)
{
    QTKProductSetting::setAutoCheckUpdate(on);
}

void QTKInitMainWindow::ActShowLog()
{
    const QString path = QTKProjectSetting::getLogFilePath();
    if (QUiCommonInterface::showFileInFolder(path.toStdString()))
        return;
    // When no file manager opens, the log's folder is shown instead, in the platform's own
    // separators.
    showUnopenedPlace(tr("No file manager could be opened. The log is in this folder:"),
                      QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

void QTKInitMainWindow::setLogEnable(bool on)
{
    MMLogEnable(on ? 1 : 0);
    // Switching the log on sets the path again and writes the header lines.
    if (on)
        InitLogPath();
    if (!m_actShowLog)
        m_actShowLog = addAction("actShowLogs", &QTKInitMainWindow::ActShowLog);
    // The choice is stored only when the project config is a QBaseCommonAppConfigure.
    if (auto* setting = dynamic_cast<QBaseCommonAppConfigure*>(QTKProjectSetting::projectInstance()->getProDataConfig()))
        setting->m_showLogs = on;
}

void QTKInitMainWindow::LangugeChangeSet(bool changed)
{
    // Puts back a translator that the preferences dialog took out.
    if (m_translator)
        QCoreApplication::installTranslator(m_translator);
    // A changed language builds a new translator through InitLanguge.
    if (changed)
        InitLanguge();
}

void QTKInitMainWindow::showMaxOrRestore()
{
    m_maxButton->setVisible(!isMaxSize());
    m_restoreButton->setVisible(isMaxSize());
}

void QTKInitMainWindow::InitLogInfo()
{
    // Only InitNormal windows turn the log on here.
    if (m_initVersion != InitNormal)
        return;
    MMLogEnable(1);
    InitLogPath();
}

void QTKInitMainWindow::InitLogPath()
{
    const QString folder = QTKProjectPath::getLogFilePath(QStringLiteral("Corvane"), QString::fromLatin1(kProductName));
    // The full path is stored so ActShowLog can find the file later.
    QTKProjectSetting::setLogFilePath(folder + QLatin1Char('/') + QLatin1String(kLogFileName));
    MMLogInit(QFile::encodeName(folder).constData(), kLogFileName);
    MMLog("[UI] --------------- %s (version %s) ---------------", kProductName, kProductBuildVersion);
    MMLog("[UI] Build Time: %s, %s", MMLogBuildDate(), MMLogBuildTime());
    MMLog("[UI] System Version :%s", QUiCommonInterface::SystemVersionInfo().toUtf8().constData());
}

void QTKInitMainWindow::InitLanguge()
{
    // Name order: the settings' display language, which is filled with the system default when
    // empty; without such settings, the stored language item, with the default as fallback.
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
    // The name is looked up in the language list; the entry found becomes the project's language
    // type.
    const LanguageInfo entry =
        QTKProjectSetting::GetLanguageFile(resource("/Language/Language.xml"), name);
    QTKProjectSetting::setLanguageType(entry.langName);
    QTKProductSetting::setProductLanguage(QTKProjectSetting::getLangAddrName());
    setLanguge(entry.langName);
}

// The argument is unused; the language comes from getLanguageType. Without Translate.xml it
// returns false and the current translator stays installed.
bool QTKInitMainWindow::setLanguge(const QString&)
{
    const QString path = resource("/Language/Translate.xml");
    if (!QFile::exists(path))
        return false;
    if (m_translator) {
        // The old translator is uninstalled and deleted before the new one takes its place.
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
    }
    auto* translator = new QTKTranslator;
    translator->loadFile(path);
    QCoreApplication::installTranslator(translator);
    translator->setCurLanguage(QTKProjectSetting::getLanguageType());
    m_translator = translator;
    // Texts are translated again and the title buttons placed again once the new translator is in.
    retranslateUi();
    resetControlLocation();
    return true;
}

QTKBaseButton* QTKInitMainWindow::closeButton() const { return m_closeButton; }
QTKBaseButton* QTKInitMainWindow::minimizeButton() const { return m_minButton; }
QTKBaseButton* QTKInitMainWindow::maximizeButton() const { return m_maxButton; }
QTKBaseButton* QTKInitMainWindow::restoreButton() const { return m_restoreButton; }
QTranslator* QTKInitMainWindow::translator() const { return m_translator; }
