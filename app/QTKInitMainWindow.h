#pragma once

#include "QTKMainWindow.h"

#include <QMargins>

class QAction;
class QTKBaseButton;
class QTKMenu;
class QTranslator;

// A reusable frameless main window: the product sets up its identity, styles
// and settings through the pure steps, and this base draws the translucent
// frame with its background picture and title, the title buttons, the "Help"
// menu that the title bar's menu button opens, opens the log with its header
// lines and loads the interface language. Menu actions are named "actHome",
// "actHelp", "actAbout", "actPreferences", "actCheckUpdates", "actShowLogs",
// "actUserGuide", "actFAQs" and "actSupportCenter"; the menu "menuHelp".
class QTKInitMainWindow : public QTKMainWindow
{
    Q_OBJECT

public:
    enum InitVersion { InitNormal = 0 };

    explicit QTKInitMainWindow(QWidget* parent = nullptr);
    ~QTKInitMainWindow() override;

    void Init(InitVersion version);

    QTKMenu* helpMenu() const;

public slots:
    virtual void OnClose();
    virtual void OnMenu();
    virtual void OnMaxSize();
    virtual void OnRestoreSize();
    virtual void ActOnHome();
    virtual void ActOnHelp();
    virtual void ActOnAbout();
    virtual void ActOnPreferDlg();
    virtual void ActOnUpdates();
    virtual void ActShowLog();
    virtual void setAutoUpdate(bool on);
    virtual void ActOnUserGuide();
    virtual void ActOnFAQs();
    virtual void ActOnSupportCenter();
    virtual void ActOnProductPage();
    virtual void setLogEnable(bool on);
    // Installs the translator again; loads the language anew when it changed.
    void LangugeChangeSet(bool changed);

protected:
    virtual void retranslateUi();
    virtual void InitProjectInfo() = 0;
    virtual void InitMessageBox() = 0;
    virtual QMargins mainTransparentMargins() const = 0;

    void OnBtnMax() override;
    void resetControlLocation() override;
    virtual void InitBtn();
    virtual void InitMenu();
    // 1: the menu with User Guide, FAQs and Support Center.
    virtual int mainMenuFlag() const;
    virtual void InitLogInfo();
    virtual void InitLogPath();
    virtual void InitLanguge();
    virtual bool setLanguge(const QString& name);

    QTKBaseButton* closeButton() const;
    QTKBaseButton* minimizeButton() const;
    QTKBaseButton* maximizeButton() const;
    QTKBaseButton* restoreButton() const;
    QTranslator* translator() const;

private:
    QTKBaseButton* addTitleButton(const char* picture);
    QAction* addAction(const char* name, void (QTKInitMainWindow::*slot)());
    void showMaxOrRestore();
    void openWebPage(const QString& address);
    // Tells the user what could not be opened, with the place to copy.
    void showUnopenedPlace(const QString& message, const QString& place);

    QTranslator* m_translator = nullptr;
    QTKBaseButton* m_menuButton = nullptr;
    QTKMenu* m_helpMenu = nullptr;
    QAction* m_actHome = nullptr;
    QAction* m_actHelp = nullptr;
    QAction* m_actAbout = nullptr;
    QAction* m_actPrefer = nullptr;
    QAction* m_actUpdates = nullptr;
    QAction* m_actShowLog = nullptr;
    QAction* m_actUserGuide = nullptr;
    QAction* m_actFAQs = nullptr;
    QAction* m_actSupport = nullptr;
    QTKBaseButton* m_closeButton = nullptr;
    QTKBaseButton* m_minButton = nullptr;
    QTKBaseButton* m_maxButton = nullptr;
    QTKBaseButton* m_restoreButton = nullptr;
    InitVersion m_initVersion = InitNormal;
};
