/*
 * Drives the program's main window under QtTest. It checks the frameless frame and its title
 * buttons, the fade-out on close, the background that follows the shown page and the log's header
 * lines. It also checks how a stored, oversized or broken settings file and a cut-short history
 * file shape start-up, and the analytics identity. The anonymous helpers build paths in the
 * product's app-data folder, read and split the log, write a settings file and find visible page
 * buttons. cleanup deletes the log, settings and history files after each test, so a test that
 * needs stored files writes them before it constructs the window.
 */
#include "EventWait.h"
#include "MainWindow.h"
#include "QFunctionVBarWgt.h"
#include "QMainWidget.h"
#include "QProjectSetting.h"
#include "QTKBaseButton.h"
#include "QTKFontSubstitution.h"
#include "QTKProjectPath.h"
#include "QTKProjectPlatform.h"
#include "QTKProjectSetting.h"

#include <QFile>
#include <QtTest>

#include <functional>

namespace {

QString appDataFile(const char* name)
{
    // Named outright: the window's identity ends with the window.
    return QTKProjectPath::getAppDataPath(QStringLiteral("Corvane Parlowe")) + QLatin1Char('/') + QLatin1String(name);
}

QSize halfOf(const char* picture)
{
    // Halves both sides of the resource picture's pixel size, since the window is expected to be
    // exactly half its background. A picture that fails to load gives a null QImage of size 0x0,
    // so the size comparisons fail.
    return QImage(QTKProjectPath::getResourcePath(QString::fromLatin1(picture))).size() / 2;
}

QByteArray readLog()
{
    QFile file(appDataFile("log.txt"));
    // A missing or unopenable log yields an empty array, so contains() checks fail and
    // logMessages() returns no lines, rather than the test stopping here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeSettings(const QByteArray& common)
{
    QFile file(appDataFile("ProjectDatas.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncates any earlier file and wraps the fragment in the root and COMMON elements. For
    // example, "<bc_show_logs>0</bc_show_logs>" becomes the only content of COMMON.
    file.write("<?xml version=\"1.0\"?>\n<Root_Item><COMMON>" + common + "</COMMON></Root_Item>\n");
}

// The message text of each log line, without its time stamp.
QStringList logMessages()
{
    QStringList messages;
    for (const QByteArray& line : readLog().split('\n')) {
        // The first "] " ends the stamp, so "[stamp] [UI] Text" keeps "[UI] Text" with its own
        // tag. "[CC]Build:" has no space after its bracket, so it is never taken for the stamp's
        // end. Lines without "] ", such as the empty piece after the final newline, are dropped.
        const int stamp = line.indexOf("] ");
        if (stamp >= 0)
            messages << QString::fromUtf8(line.mid(stamp + 2));
    }
    return messages;
}

// The first visible button of the shown pages that fits.
QTKBaseButton* shownPageButton(const MainWindow& window, const std::function<bool(QTKBaseButton*)>& fits)
{
    // findChildren returns descendants on hidden pages too, so the isVisible check limits the
    // search to the page shown. The first match in findChildren's search order wins, and the
    // result is nullptr when nothing fits.
    for (QTKBaseButton* button : window.mainWidget()->findChildren<QTKBaseButton*>())
        if (button->isVisible() && fits(button))
            return button;
    return nullptr;
}

} // namespace

// Each private slot is one QtTest case. A slot named with a _data suffix supplies the rows for the
// slot of the same name.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so every window in this file is built and grabbed with the
    // same font substitution in place.
    void initTestCase() { QTKFontSubstitution::install(); }

    void cleanup()
    {
        QFile::remove(appDataFile("log.txt"));
        QFile::remove(appDataFile("ProjectDatas.xml"));
        QFile::remove(appDataFile("BackupHistory.xml"));
    }

    void frameShowsCloseMinimiseAndTheMenu()
    {
        MainWindow window;
        window.show();
        // Waits until the window is exposed, so sizes, flags and child visibility describe a
        // window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(window.size(), halfOf("/image/background.png"));
        // The minimum size equals the starting size, so the window cannot be shrunk below half its
        // background.
        QCOMPARE(window.minimumSize(), window.size());
        QCOMPARE(window.windowTitle(), QStringLiteral("Corvane Parlowe"));
        QCOMPARE(window.getDlgTitle(), QStringLiteral("Corvane Parlowe"));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));

        // The title buttons; the pages' own buttons live further down.
        const QList<QTKBaseButton*> buttons = window.findChildren<QTKBaseButton*>(QString(), Qt::FindDirectChildrenOnly);
        QList<QPoint> shown;
        for (const QTKBaseButton* button : buttons) {
            if (button->isVisible())
                shown << button->pos();
        }
        // Exactly three title buttons are visible: close at (13,13), minimise 20 pixels to its
        // right at (33,13), and one more.
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown.contains(QPoint(13, 13)));   // close
        QVERIFY(shown.contains(QPoint(33, 13)));   // minimise
        // The menu button at the right end of the title band.
        const QWidget* menu = window.findChild<QWidget*>(QStringLiteral("btnMenu"));
        QVERIFY(menu && menu->isVisible());
        // The right edge is the last pixel column, less an 8-pixel frame margin, less 10 more. For
        // a 1000-pixel-wide window that is 999 - 8 - 10 = 981.
        QCOMPARE(menu->geometry().right(), window.width() - 1 - 8 - 10);
        QCOMPARE(menu->y(), 13);

        const QWidget* work = window.mainWidget();
        // The work area starts 8 pixels in from the left and 30 down from the top.
        QCOMPARE(work->mapTo(&window, QPoint(0, 0)), QPoint(8, 30));
        // Width loses 8 pixels on each side (16). Height loses 30 above and 8 below (38).
        QCOMPARE(work->size(), QSize(window.width() - 16, window.height() - 38));

        // Maximise stays hidden whatever the state; restore shows only while maximised.
        QMetaObject::invokeMethod(&window, "OnMaxSize");
        QVERIFY(window.isMaxSize());
        int visible = 0;
        for (const QTKBaseButton* button : buttons)
            visible += button->isVisible();
        // One more than the three shown before: the restore button joins while maximised, and
        // maximise stays hidden.
        QCOMPARE(visible, 4);
        QMetaObject::invokeMethod(&window, "OnRestoreSize");
        QVERIFY(!window.isMaxSize());
        // Restoring returns to the half-picture size, not to some remembered or larger geometry.
        QCOMPARE(window.size(), halfOf("/image/background.png"));
    }

    void closeButtonFadesTheWindowOut()
    {
        auto* window = new MainWindow;
        // With WA_DeleteOnClose, Qt deletes the window once it closes. The QPointer then turns
        // null, which is what the wait below watches.
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<MainWindow> alive(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The close button is picked by position, because it is the only visible direct-child
        // button at (13,13).
        for (QTKBaseButton* button : window->findChildren<QTKBaseButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (button->isVisible() && button->pos() == QPoint(13, 13))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        // Waits for the fade-out to finish and the window to be deleted. Only after that is the
        // history file expected on disk.
        WAIT_FOR(alive.isNull());
        // The backup history is written on the way out, even with nothing new in it.
        QVERIFY(QFile::exists(appDataFile("BackupHistory.xml")));
    }

    void backgroundFollowsTheShownPage()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Grabbed before any page switch, so the later grab can be compared pixel by pixel.
        const QImage home = window.grab().toImage();
        QTKBaseButton* whatsApp = shownPageButton(window, [](QTKBaseButton* b) { return b->text() == "WhatsApp"; });
        QVERIFY(whatsApp);
        QTest::mouseClick(whatsApp, Qt::LeftButton);
        // The function page uses a different background picture, and the window resizes to half of
        // that picture.
        QCOMPARE(window.size(), halfOf("/image/background2.png"));
        const QImage function = window.grab().toImage();
        QVERIFY(function != home);

        // The transfer flow's function bar leads home and back to the first background.
        QTKBaseButton* homeButton = shownPageButton(window, [](QTKBaseButton* b) {
            // The function bar's home button is the one without a user variant; each function
            // button carries its function type.
            return qobject_cast<QFunctionVBarWgt*>(b->parent()) && b->getUserVariant().isNull();
        });
        QVERIFY(homeButton);
        QTest::mouseClick(homeButton, Qt::LeftButton);
        QCOMPARE(window.size(), halfOf("/image/background.png"));
        // Going home must repaint with the first background, so the picture has to differ from the
        // function page's grab.
        QVERIFY(window.grab().toImage() != function);
    }

    void logStartsWithTheHeaderLines()
    {
        {
            // Built and destroyed in its own scope with no show() call, so the log is read only
            // after the window has gone.
            MainWindow window;
        }
        const QStringList messages = logMessages();
        // On failure, every logged message is printed to show what the header held.
        QVERIFY2(messages.size() >= 4, qPrintable(messages.join(QLatin1Char('\n'))));
        QVERIFY(messages.at(0).startsWith(QStringLiteral("[CC]Build: ")));
        QCOMPARE(messages.at(1), QStringLiteral("[UI] --------------- Corvane Parlowe (version 1.0.0.4) ---------------"));
        // The build time must read as a three-letter month, a day padded with a space or a digit,
        // a four-digit year, then hh:mm:ss.
        QVERIFY(QRegularExpression(QStringLiteral("^\\[UI\\] Build Time: [A-Z][a-z]{2} [ 0-9]\\d \\d{4}, \\d\\d:\\d\\d:\\d\\d$"))
                    .match(messages.at(2))
                    .hasMatch());
        QVERIFY(messages.at(3).startsWith(QStringLiteral("[UI] System Version :")));
        // One build, one time: both header lines name the same date and time.
        QCOMPARE(messages.at(2).mid(QStringLiteral("[UI] Build Time: ").size()),
                 messages.at(0).mid(QStringLiteral("[CC]Build: ").size()).replace(QStringLiteral(" - "), QStringLiteral(", ")));
        // The logger's path must be the very file that readLog() opens, or the checks above would
        // read the wrong log.
        QCOMPARE(QTKProjectSetting::getLogFilePath(), appDataFile("log.txt"));

        // The analytics identifiers never reach the log.
        const QByteArray log = readLog();
        // The first two strings are the API secret and measurement id that
        // analyticsClientIsTheMachineAndTheProduct reads from the window's identity.
        QVERIFY(!log.contains("t-KD3v-WQPZM8ran5e2xfy"));
        QVERIFY(!log.contains("G-M3XV8TLB5C"));
        QVERIFY(!log.contains(QTKProjectPlatform::machineIdentifier()));
    }

    // Each row gives a COMMON fragment, whether the header separator must appear in the log, and
    // the expected auto-update flag. The flag stays true when bc_auto_update is absent, as in the
    // first two rows.
    void storedSettingsRuleTheStart_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("autoUpdate");
        QTest::newRow("log switched off") << QByteArray("<bc_show_logs>0</bc_show_logs>") << false << true;
        QTest::newRow("log switched on") << QByteArray("<bc_show_logs>1</bc_show_logs>") << true << true;
        QTest::newRow("auto update off")
            << QByteArray("<bc_show_logs>1</bc_show_logs><bc_auto_update>0</bc_auto_update>") << true << false;
    }

    void storedSettingsRuleTheStart()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, logged);
        QFETCH(bool, autoUpdate);
        // Written before the window exists, because the settings are read while it is being
        // constructed.
        writeSettings(stored);
        {
            MainWindow window;
            // Checked while the window is alive, after construction has applied the stored value.
            QCOMPARE(QTKProjectPlatform::autoCheckUpdate(), autoUpdate);
        }
        // The header's separator line marks whether logging ran: it is absent only when
        // bc_show_logs is 0.
        QCOMPARE(readLog().contains("[UI] ---------------"), logged);
    }

    void anExportFolderLongerThanAPathIsReplacedAndLogged()
    {
        // 8 << 20 is 8388608 'x' characters. With the leading slash the value has 8388609
        // characters, the count the log line must state.
        writeSettings("<sc_export_out_path>/" + QByteArray(8 << 20, 'x') + "</sc_export_out_path>");
        MainWindow window;
        const auto* setting =
            static_cast<QProjectSetting*>(QTKProjectSetting::projectInstance()->getProDataConfig());
        // The value is rejected and replaced by the default export folder under the product's
        // app-data folder.
        QVERIFY(setting->m_exportOutPath.endsWith(QStringLiteral("/Corvane Parlowe/export")));
        QVERIFY(readLog().contains("Setting sc_export_out_path (8388609 characters) names no usable folder"));
        // The whole log stays under 1 << 20 bytes (1 MiB) even though the rejected value is about
        // 8 MiB, so the value itself is never written out.
        QVERIFY(readLog().size() < (1 << 20));
    }

    void unreadableSettingsAreKeptAsideAndLogged()
    {
        // The closing tag is cut short, so the document cannot be parsed at all.
        writeSettings("<sc_export_out_path>/x</sc_export_out");
        MainWindow window;
        // The unreadable file is renamed with a ".bad" suffix, and nothing is left under the
        // original name.
        QVERIFY(QFile::exists(appDataFile("ProjectDatas.xml.bad")));
        QVERIFY(!QFile::exists(appDataFile("ProjectDatas.xml")));
        const auto* setting =
            static_cast<QProjectSetting*>(QTKProjectSetting::projectInstance()->getProDataConfig());
        QVERIFY(setting->m_exportOutPath.endsWith(QStringLiteral("/Corvane Parlowe/export")));
        // encodeName gives the path in local 8-bit form, matching the raw bytes that readLog()
        // returns.
        QVERIFY(readLog().contains("kept as " + QFile::encodeName(appDataFile("ProjectDatas.xml.bad"))));
        // Removed here because cleanup deletes only the three file names it knows.
        QFile::remove(appDataFile("ProjectDatas.xml.bad"));
    }

    // A history whose write was cut short is kept aside, logged, and never
    // replaced by the empty list the program starts with.
    void unreadableHistoryIsKeptAsideAndLogged()
    {
        // The text stops in the middle of an item, so the document is malformed.
        const QByteArray cutShort = "<?xml version=\"1.0\"?>\n<Root_Item><Item><Name>Mara's iPhone</Name><UDID>00";
        {
            QFile file(appDataFile("BackupHistory.xml"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Checking the written count proves the whole text is on disk before the window reads
            // it; the scope then closes the file.
            QCOMPARE(file.write(cutShort), qint64(cutShort.size()));
        }
        {
            // The window loads the history on construction and writes it again on destruction. The
            // .bad copy must still hold the exact original bytes after both.
            MainWindow window;
        }
        QFile aside(appDataFile("BackupHistory.xml.bad"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), cutShort);
        QVERIFY(readLog().contains("Backup history could not be read; kept as "
                                   + QFile::encodeName(appDataFile("BackupHistory.xml.bad"))));
        QFile::remove(appDataFile("BackupHistory.xml.bad"));
    }

    void analyticsClientIsTheMachineAndTheProduct()
    {
        MainWindow window;
        const QAnalyticsIdentity& identity = window.analyticsIdentity();
        // The client id is the device identifier from getDID with a fixed suffix appended.
        QCOMPARE(identity.clientId, MainWindow::getDID() + QStringLiteral("+97636"));
        QCOMPARE(identity.measurementId, QStringLiteral("G-M3XV8TLB5C"));
        QCOMPARE(identity.apiSecret, QStringLiteral("t-KD3v-WQPZM8ran5e2xfy"));
        QCOMPARE(identity.productTitle, QStringLiteral("Corvane Parlowe"));
    }
};

// QTEST_MAIN creates the application object and runs the private slots in order. The moc include
// is needed because a Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
