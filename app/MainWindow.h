#pragma once

#include "QAnalyticsIdentity.h"
#include "QTKInitMainWindow.h"

class QMainWidget;

// The program's one top-level window: the product identity, styles, settings
// and analytics identifiers, the frame with close and minimise, and the work
// area in which the pages are shown.
class MainWindow : public QTKInitMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // This machine's identifier, read once per process.
    static QString getDID();

    const QAnalyticsIdentity& analyticsIdentity() const;
    // The page switcher that fills the work area.
    QMainWidget* mainWidget() const;

    // The folders under the application-data folder that the close road deletes.
    static QStringList temporaryFolders();

public slots:
    // The home page shows the first background; the function pages the second.
    void showHomeView(bool home);
    // Asks before closing while work runs, stops it, deletes the temporary
    // folders (showing a spinner while that takes) and fades the window out.
    void OnClose() override;
    void ActOnPreferDlg() override;
    void ActOnAbout() override;

protected:
    void retranslateUi() override;
    void InitProjectInfo() override;
    void InitMessageBox() override;
    QMargins mainTransparentMargins() const override;
    void resetControlLocation() override;
    // A close asked by the desktop takes the road of the close button.
    void closeEvent(QCloseEvent* event) override;
    void InitBtn() override;
    void InitMenu() override;
    int mainMenuFlag() const override;
    void InitLogInfo() override;
    void InitLogPath() override;

    // Whether a flow is at work, and stopping every flow: the page switcher answers.
    virtual bool isOperationRunning() const;
    virtual void stopOperations();

private:
    // The user switched the log off in the preferences of an earlier run.
    bool isLogSwitchedOff() const;
    // Decrypted chats that a crash kept from the close road are deleted now.
    static void removeCrashLeftovers();

    QMainWidget* m_mainWidget = nullptr;
    QAnalyticsIdentity m_analyticsIdentity;
    // The close road has run to its end: the window may go.
    bool m_closeApproved = false;
};
