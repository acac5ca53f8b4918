/*
 * Tests the window and desktop helpers in TkMacosInterface and QUiCommonInterface on real widgets.
 * Window positions use a y coordinate measured upward from the bottom of the primary screen, and
 * the tests convert that value back into a top edge. QDesktopRecorder collects the file-manager
 * and stay-on-top requests the helpers send, so reveal and top-hint behaviour is checked without a
 * real desktop. Other tests cover UTF-8 to UTF-32 conversion, clocks, disk space, and folder
 * clearing with hidden entries and links.
 */
#include "EventWait.h"
#include "QDesktopRecorder.h"
#include "QTKFontSubstitution.h"
#include "QUiCommonInterface.h"
#include "TkMacosInterface.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace {

// Writes a one-byte file; a failed open records the failure and returns from this helper only, not
// from the calling test.
void writeFile(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Screen height of the primary screen, used to turn a bottom-measured y back into a top edge.
int screenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }

} // namespace

class TestPlatformHelpers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKFontSubstitution::install(); }

    void nullWidgetsAreIgnored()
    {
        // A null widget reports the origin, and the other calls must simply return.
        QCOMPARE(TkMacosInterface::getWindowPos(nullptr), QPoint(0, 0));
        TkMacosInterface::showMinimize(nullptr);
        TkMacosInterface::setWgtGeometry(nullptr, 1, 2, 3, 4);
        TkMacosInterface::setWgtTopLevel(nullptr);
    }

    void windowPositionIsMeasuredFromTheBottomLeft()
    {
        QWidget window;
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(100, 120, 300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The window sits at y 120 and is 200 high, so on a screen H high its native y is H - 120
        // - 200.
        const QPoint native = TkMacosInterface::getWindowPos(&window);
        QCOMPARE(native.x(), 100);
        // The frameless bases turn it back into a top edge this way.
        QCOMPARE(screenHeight() - native.y() - window.height(), 120);

        // Given y 300 and height 150, the top edge becomes H - 300 - 150, which the wait below
        // expects.
        TkMacosInterface::setWgtGeometry(&window, 40, 300, 250, 150);
        WAIT_FOR_COMPARE(window.geometry(), QRect(40, screenHeight() - 300 - 150, 250, 150));
        // Reading the position back returns the same bottom-measured numbers that were set.
        QCOMPARE(TkMacosInterface::getWindowPos(&window), QPoint(40, 300));
    }

    void ownedWindowStaysWithItsOwner()
    {
        QWidget owner;
        owner.show();
        QDialog box(&owner);
        // For a widget with an owner, the helper gives it a native window whose transient parent
        // is the owner's window.
        TkMacosInterface::setWgtTopLevel(&box);
        QVERIFY(box.windowHandle());
        QCOMPARE(box.windowHandle()->transientParent(), owner.windowHandle());

        // A window without owner and a plain child widget are left alone.
        QWidget lone;
        TkMacosInterface::setWgtTopLevel(&lone);
        // A widget without an owner gets no native window from the call.
        QVERIFY(!lone.windowHandle());
        QWidget child(&owner);
        TkMacosInterface::setWgtTopLevel(&child);
        QVERIFY(!child.windowHandle() || !child.windowHandle()->transientParent());
    }

    void topHintGoesOnAndOff()
    {
        QWidget window;
        window.show();
        // In Qt, changing window flags hides a widget, so the visibility checks confirm the helper
        // shows it again.
        QUiCommonInterface::setWindowTopHint(window, true);
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());
        QUiCommonInterface::setWindowTopHint(window, false);
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());
    }

    void utf32TextOfUtf8()
    {
        // The letter a followed by the two-byte UTF-8 form of U+00E9.
        char text[] = "a\xC3\xA9";
        const auto* units = reinterpret_cast<const uint*>(TkMacosInterface::ConvertCharToUtft32(text));
        QCOMPARE(units[0], uint('a'));
        QCOMPARE(units[1], uint(0xE9));
        // A zero unit ends the converted text.
        QCOMPARE(units[2], 0u);
        QCOMPARE(TkMacosInterface::ConvertCharToUtft32(nullptr), nullptr);
    }

    void utf32OfInvalidUtf8IsNull_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row is one kind of malformed UTF-8; every one must make the conversion return null
        // instead of partial text.
        QTest::newRow("lead byte without its follower") << QByteArray("a\xC3(");
        QTest::newRow("cut off at the end") << QByteArray("a\xE2\x82");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF");
    }

    void utf32OfInvalidUtf8IsNull()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(TkMacosInterface::ConvertCharToUtft32(bytes.data()), nullptr);
    }

    void revealAsksTheFileManagerOnceWithTheNormalisedPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        // Doubled slashes collapse and backslashes become forward slashes before the path reaches
        // the file manager.
        QTest::newRow("doubled slash and backslash") << "a//b\\c" << "a/b/c";
        QTest::newRow("doubled backslash") << "/home/u\\\\log.txt" << "/home/u/log.txt";
        QTest::newRow("clean folder") << "/home/u/Backups" << "/home/u/Backups";
    }

    void revealAsksTheFileManagerOnceWithTheNormalisedPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QDesktopRecorder desktop;
        QUiCommonInterface::showFileInFolder(path.toStdString());
        // A file manager that answers receives exactly one reveal request and no folder-opening
        // fallback.
        QCOMPARE(desktop.shownItems, QStringList{shown});
        QVERIFY(desktop.openedUrls.isEmpty());
    }

    void revealWithoutFileManagerOpensTheFolder()
    {
        QTemporaryDir base;
        QVERIFY(QDir().mkpath(base.filePath("chats")));
        writeFile(base.filePath("chats/log.txt"));
        QDesktopRecorder desktop;
        // With no answer from the file manager, a reveal falls back to opening a folder URL.
        desktop.fileManagerAnswers = false;

        // A file opens the folder it lies in, a folder opens itself.
        QUiCommonInterface::showFileInFolder((base.path() + "//chats\\log.txt").toStdString());
        QUiCommonInterface::showFileInFolder(base.filePath("chats").toStdString());
        QCOMPARE(desktop.shownItems, QStringList({base.filePath("chats/log.txt"), base.filePath("chats")}));
        const QUrl folder = QUrl::fromLocalFile(base.filePath("chats"));
        // The file falls back to the folder it lies in, and the folder to itself, so the same URL
        // is opened twice.
        QCOMPARE(desktop.openedUrls, QList<QUrl>({folder, folder}));
    }

    void topHintGoesToTheWindowOfTheWidget()
    {
        QDesktopRecorder desktop;
        QWidget window;
        QWidget child(&window);
        QUiCommonInterface::setWindowTopHint(child, true);
        QUiCommonInterface::setWindowTopHint(child, false);
        // With the recorder present, each call becomes one recorded request addressed to the
        // child's top-level window.
        QCOMPARE(desktop.topRequests.size(), 2);
        QCOMPARE(desktop.topRequests[0].window.data(), &window);
        QVERIFY(desktop.topRequests[0].on);
        QVERIFY(!desktop.topRequests[1].on);
        // The flag on the real window ends unset after the request to turn it on and the request
        // to turn it off.
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void clocksAdvance()
    {
        const unsigned long long start = QUiCommonInterface::getSystemTime();
        QUiCommonInterface::Sleep(2000);
        // getSystemTime counts in the same unit as the Sleep argument, so 2000 must pass.
        QVERIFY(QUiCommonInterface::getSystemTime() - start >= 2000);
        const unsigned long long now = QUiCommonInterface::getDateTime();
        // Dividing by 1000 gives milliseconds since the epoch, so getDateTime counts microseconds;
        // it must lie within five seconds of Qt's clock.
        QVERIFY(qAbs(qint64(now / 1000) - QDateTime::currentMSecsSinceEpoch()) < 5000);
    }

    void systemVersionIsNamed()
    {
        const QString version = QUiCommonInterface::SystemVersionInfo();
        QVERIFY(!version.isEmpty());
    }

    void diskSpaceIsNotReported()
    {
        unsigned long long total = 7;
        unsigned long long free = 9;
        // The call reports failure and leaves both output values as they were.
        QVERIFY(!QUiCommonInterface::getDiskSpace(QDir::tempPath(), total, free));
        QCOMPARE(total, 7ULL);
        QCOMPARE(free, 9ULL);
    }

    void clearFolderEmptiesNestedAndHiddenEntries_data()
    {
        QTest::addColumn<bool>("removeSelf");
        QTest::newRow("keep the folder") << false;
        QTest::newRow("remove the folder") << true;
    }

    void clearFolderEmptiesNestedAndHiddenEntries()
    {
        QFETCH(bool, removeSelf);
        QTemporaryDir base;
        const QString folder = base.filePath("work");
        // Nested folders, a hidden folder and hidden files must all go.
        QVERIFY(QDir().mkpath(folder + "/a/b/c"));
        QVERIFY(QDir().mkpath(folder + "/.hidden-folder"));
        writeFile(folder + "/top.txt");
        writeFile(folder + "/.hidden");
        writeFile(folder + "/a/b/c/deep.bin");
        writeFile(folder + "/a/one.txt");

        QUiCommonInterface::clearFolder(folder, removeSelf);
        QCOMPARE(QDir(folder).exists(), !removeSelf);
        if (!removeSelf)
            QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    void clearFolderRemovesLinksWithoutFollowingThem()
    {
        QTemporaryDir base;
        QVERIFY(QDir().mkpath(base.filePath("keep")));
        writeFile(base.filePath("keep/precious.txt"));
        QVERIFY(QDir().mkpath(base.filePath("work")));
        // A link inside the cleared folder points at a folder outside it.
        QVERIFY(QFile::link(base.filePath("keep"), base.filePath("work/link")));

        QUiCommonInterface::clearFolder(base.filePath("work"), false);
        // Only the link is removed; the files it points to stay.
        QVERIFY(QFile::exists(base.filePath("keep/precious.txt")));
        QVERIFY(!QFileInfo(base.filePath("work/link")).isSymLink());
    }
};

QTEST_MAIN(TestPlatformHelpers)
#include "tst_platformhelpers.moc"
