/*
 * Drives MainWindow's help menu and close path without a real desktop. OpenedUrls takes over the
 * desktop's URL opening, so each test can read the addresses that were asked for.
 * QModalDialogAnswer answers the modal box with a given object name and, through its inspector,
 * lets a test read that box before it goes. BusyWindow reports a flow at work. init stores known
 * shell settings before each test and cleanup deletes them, so every window starts from the same
 * host and language unless a test stores others.
 */
#include "EventWait.h"
#include "MainWindow.h"
#include "QClearDirListThread.h"
#include "QModalDialogAnswer.h"
#include "QTKMessageBox.h"
#include "QTKAboutDlg.h"
#include "QTKBaseButton.h"
#include "QTKFontSubstitution.h"
#include "QTKMenu.h"
#include "QTKProductSetting.h"
#include "QTKProjectPath.h"
#include "QTextMessageBox.h"
#include "QTKProjectSetting.h"
#include "ShellTestSettings.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QtTest>

namespace {

QString appDataFile(const QString& relative)
{
    return QTKProjectPath::getAppDataPath(QStringLiteral("Corvane Parlowe")) + relative;
}

// Every address the program asks the desktop to open.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    // While one lives, QDesktopServices::openUrl hands these schemes to the open slot, looked up
    // by name, instead of the desktop, so no browser starts; the destructor gives them back.
    OpenedUrls()
    {
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~OpenedUrls() override
    {
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// A window whose page switcher reports a flow at work until it is stopped.
class BusyWindow : public MainWindow
{
public:
    // Read through isOperationRunning; stopOperations sets it false.
    bool running = true;
    // A row expects exactly one stop when the window closes and none when it stays open.
    int stops = 0;
protected:
    bool isOperationRunning() const override { return running; }
    void stopOperations() override
    {
        ++stops;
        running = false;
    }
};

// Object names in menu order, with "-" for each separator, so the layout and the order compare as
// one list.
QStringList menuLayout(const QMenu* menu)
{
    QStringList layout;
    for (const QAction* action : menu->actions())
        layout << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return layout;
}

// Gives each temporary folder a file, so the close path has content to delete.
void fillTemporaryFolders()
{
    for (const QString& folder : MainWindow::temporaryFolders()) {
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/part.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
    }
}

void clickClose(MainWindow& window)
{
    // Looks only at direct children, so a close button of a page or dialog inside the window is
    // not clicked.
    QTest::mouseClick(window.findChild<QTKBaseButton*>(QStringLiteral("btnClose"), Qt::FindDirectChildrenOnly),
                      Qt::LeftButton);
}

} // namespace

class TestMainMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QTKFontSubstitution::install();
        // The log is shown through the file manager's bus when one answers; here it never does.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void init() { QVERIFY(storeShellSettings()); }

    void cleanup() { QFile::remove(shellSettingsFile()); }

    void menuButtonOpensTheHelpMenuInOrder()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.findChild<QTKBaseButton*>(QStringLiteral("btnMenu")), Qt::LeftButton);
        QTKMenu* menu = window.helpMenu();
        WAIT_FOR(menu->isVisible());
        // Separators read "-" here and have empty text in the list below.
        QCOMPARE(menuLayout(menu), (QStringList{"actPreferences", "-", "actUserGuide", "actSupportCenter", "-",
                                                "actCheckUpdates", "actShowLogs", "actAbout"}));
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, (QStringList{"Preferences", "", "User Guide", "Support Center", "", "Check for Updates",
                                     "Show Logs...", "About"}));
        // Below the button, inside the screen.
        QVERIFY(menu->geometry().top() > window.findChild<QWidget*>("btnMenu")->mapToGlobal(QPoint(0, 0)).y());
        menu->close();
    }

    // The last three actions exist by name outside the menu and open their pages in the same way.
    void webLinksOpenTheRedirectAddresses_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("page");
        QTest::newRow("user guide") << "actUserGuide" << "help";
        QTest::newRow("support center") << "actSupportCenter" << "support";
        QTest::newRow("help, not in the menu") << "actHelp" << "help";
        QTest::newRow("home, not in the menu") << "actHome" << "home";
        QTest::newRow("FAQs, not in the menu") << "actFAQs" << "faq";
    }

    void webLinksOpenTheRedirectAddresses()
    {
        QFETCH(QString, action);
        QFETCH(QString, page);
        MainWindow window;
        OpenedUrls opened;
        // Triggered at once on a window that is not shown; only the address handed to the desktop
        // is checked.
        window.findChild<QAction*>(action)->trigger();
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(
            QStringLiteral("https://api.corvane.com/api/product/redirect?pid=97636&page_type=%1&lang=en").arg(page))});
    }

    void linksFollowTheStoredHostAndLanguage()
    {
        // The stored host replaces the default one, and the stored language sets both the lang
        // value in the address and the action's text.
        QVERIFY(storeShellSettings("<sc_display_language>Deutsch</sc_display_language>"
                                   "<sc_web_api_host>https://links.example.org/</sc_web_api_host>"));
        MainWindow window;
        OpenedUrls opened;
        window.findChild<QAction*>("actSupportCenter")->trigger();
        QCOMPARE(opened.urls.value(0).toString(),
                 QStringLiteral("https://links.example.org/api/product/redirect?pid=97636&page_type=support&lang=de"));
        QCOMPARE(window.findChild<QAction*>("actSupportCenter")->text(), QStringLiteral("Support-Center"));
    }

    void showLogsRevealsTheLogFile()
    {
        MainWindow window;
        OpenedUrls opened;
        window.findChild<QAction*>("actShowLogs")->trigger();
        // The folder holding the log is opened rather than the file, and the log file exists
        // afterwards.
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(appDataFile("/log.txt")).absolutePath())});
        QVERIFY(QFileInfo::exists(QTKProjectSetting::getLogFilePath()));
    }

    void whatCannotOpenIsShownToCopy_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("place");
        // The address is expected HTML-escaped, with & as &amp;, because the box shows rich text.
        QTest::newRow("user guide") << "actUserGuide"
                                    << "No web browser could be opened. Copy this address into your browser:"
                                    << "https://api.corvane.com/api/product/redirect?pid=97636&amp;page_type=help&amp;lang=en";
        QTest::newRow("support center") << "actSupportCenter"
                                        << "No web browser could be opened. Copy this address into your browser:"
                                        << "page_type=support";
        // An empty place is filled in by the test with the escaped log folder.
        QTest::newRow("show logs") << "actShowLogs" << "No file manager could be opened. The log is in this folder:"
                                   << QString();
    }

    // No handler and no desktop here: the entry tells the user instead of failing silently.
    void whatCannotOpenIsShownToCopy()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        QFETCH(QString, place);
        MainWindow window;
        if (place.isEmpty())
            place = QFileInfo(QTKProjectSetting::getLogFilePath()).absolutePath().toHtmlEscaped();
        QString shown;
        Qt::TextInteractionFlags flags;
        // Presses btnOk on the box named unopenedPlaceMessage; the inspector reads its label
        // first.
        QModalDialogAnswer answer(QStringLiteral("btnOk"), QStringLiteral("unopenedPlaceMessage"));
        answer.setInspector([&](QWidget* box) {
            // The cast holds only while that box is a QTextMessageBox.
            QLabel* label = static_cast<QTextMessageBox*>(box)->messageLabel();
            shown = label->text();
            flags = label->textInteractionFlags();
        });
        window.findChild<QAction*>(action)->trigger();
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
        QVERIFY2(shown.contains(place), qPrintable(shown));
        // The place can be selected and copied.
        QVERIFY(flags & Qt::TextSelectableByMouse);
    }

    void aboutShowsNameVersionAndLinksHome()
    {
        MainWindow window;
        OpenedUrls opened;
        QString name;
        QString version;
        QModalDialogAnswer answer(QStringLiteral("labLink"), QStringLiteral("QTKAboutDlg"));
        answer.setInspector([&](QWidget* dialog) {
            name = dialog->findChild<QLabel*>("labName")->text();
            version = dialog->findChild<QLabel*>("labVersion")->text();
            auto* link = dialog->findChild<QLabel*>("labLink");
            QVERIFY(link->text().contains(QStringLiteral("href = 4>Corvane</a>")));
            QVERIFY(!dialog->findChild<QLabel*>("labVisit")->isVisible());
            // Emitting linkActivated with the href shown in the text acts as a click; the address
            // it opens is checked after the dialog closes.
            emit link->linkActivated(QStringLiteral("4"));
            static_cast<QDialog*>(dialog)->close();
        });
        window.findChild<QAction*>("actAbout")->trigger();
        QCOMPARE(name, QStringLiteral("Corvane Parlowe"));
        QCOMPARE(version, QStringLiteral("Version 1.0.0"));
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(QTKProductSetting::getProductHomeUrl())});
    }

    void closeRoad_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        // A busy window with Cancel stays open, a busy window with Exit closes, and an idle window
        // closes without a question.
        QTest::newRow("busy, cancelled") << true << "btnCancel" << false;
        QTest::newRow("busy, exit") << true << "Exit" << true;
        QTest::newRow("idle, no question") << false << QString() << true;
    }

    void closeRoad()
    {
        QFETCH(bool, running);
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        auto* window = new BusyWindow;
        window->running = running;
        // After the window: the folders are named by the product it sets up, and
        // the left-overs of the last row that it queued for deletion must be gone first.
        WAIT_FOR(QClearDirListThread::getClearObject()->getIsComplete());
        fillTemporaryFolders();
        // Kept on the heap with WA_DeleteOnClose so that a close deletes it; the QPointer tells
        // whether that happened.
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<BusyWindow> alive(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QString question;
        // With no question due, the answer waits only 300 ms and must stay unanswered; a busy
        // window gets 5000 ms.
        QModalDialogAnswer reply(answer.isEmpty() ? QStringLiteral("btnOk") : answer, QStringLiteral("closeQuestion"),
                                 answer.isEmpty() ? 300 : 5000);
        reply.setInspector([&](QWidget* box) { question = static_cast<QTKMessageBox*>(box)->getMessage(); });
        clickClose(*window);
        QCOMPARE(reply.answered(), running);
        if (running)
            QCOMPARE(question, QStringLiteral("The program is running. Are you sure you want to exit?"));

        // A cancelled close stops nothing and deletes no temporary file, and the window is left
        // for the test to delete.
        if (!closes) {
            QVERIFY(!alive.isNull());
            QCOMPARE(window->stops, 0);
            for (const QString& folder : MainWindow::temporaryFolders())
                QVERIFY(QFileInfo::exists(folder + QStringLiteral("/part.bin")));
            delete window;
            return;
        }
        // A closing busy window is stopped once, and an idle one also gets exactly one
        // stopOperations call.
        QCOMPARE(window->stops, 1);
        for (const QString& folder : MainWindow::temporaryFolders())
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        // The work folders' own parent goes with them once it is empty.
        QVERIFY(!QFileInfo::exists(QTKProjectPath::getAppDataPath(QString(), QString()) + QStringLiteral("/Temp")));
        // Deletion arrives later through WA_DeleteOnClose, so the test waits for the pointer to
        // clear.
        WAIT_FOR(alive.isNull());
    }

    void desktopCloseTakesTheSameRoad()
    {
        BusyWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QModalDialogAnswer reply(QStringLiteral("btnCancel"), QStringLiteral("closeQuestion"));
        // close() returns false when the question is cancelled: the window stays visible and
        // nothing is stopped.
        QVERIFY(!window.close());
        QVERIFY2(EVENTUALLY(reply.answered()), qPrintable(reply.failure()));
        QVERIFY(window.isVisible());
        QCOMPARE(window.stops, 0);
    }
};

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
