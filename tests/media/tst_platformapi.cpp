/*
 * Checks QTKCommonPlatfromApi's window helpers on real widgets and its autostart entries on real
 * files. initTestCase turns on QStandardPaths test mode once, so the config location points at a
 * test folder instead of the user's own. Before every test, init empties that folder's autostart
 * subfolder and makes a fresh temporary directory, so no test sees entries left by another. The
 * autostart tests write a small shell script as the program, switch its entry on and off, and read
 * the .desktop text directly.
 */
#include "QTKCommonPlatfromApi.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // mkpath comes first because the autostart folder may not exist yet. The result is true only
    // when the whole buffer was written.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
           && file.write(data) == data.size();
}

QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart";
}

} // namespace

class tst_PlatformApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void floatingWindowLetsTheMouseThrough();
    void backgroundColour();
    void windowlessWidgetsAreLeftAlone();
    void autoStartEntry_data();
    void autoStartEntry();
    void removingLeavesOtherApps();
    void missingProgramChangesNothing();

private:
    // Replaced in init before each test; the previous directory and its contents are removed when
    // the unique_ptr lets go of it.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_PlatformApi::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_PlatformApi::init()
{
    QDir(autostartFolder()).removeRecursively();
    m_folder = std::make_unique<QTemporaryDir>();
}

void tst_PlatformApi::floatingWindowLetsTheMouseThrough()
{
    QWidget window;
    auto* child = new QWidget(&window);
    window.resize(60, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Called on the child, yet the flags are checked on the top-level window: the helper changes
    // the window that holds the widget.
    QTKCommonPlatfromApi::setWindowsIgnoresMouse(child);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowTransparentForInput));
    QVERIFY(window.testAttribute(Qt::WA_TransparentForMouseEvents));
    // Changing window flags in Qt hides a shown widget, so the window must come back visible
    // afterwards.
    QVERIFY(window.isVisible());
}

void tst_PlatformApi::backgroundColour()
{
    QWidget window;
    window.resize(30, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // An opaque colour leaves WA_TranslucentBackground off and paints the window; the pixel at
    // (10, 10) lies inside the 30 by 20 window.
    QTKCommonPlatfromApi::setMacTransBackgroundColor(&window, QColor(255, 255, 255, 255));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowTransparentForInput));
    QVERIFY(!window.testAttribute(Qt::WA_TranslucentBackground));
    const QColor pixel = window.grab().toImage().pixelColor(10, 10);
    QCOMPARE(pixel, QColor(255, 255, 255, 255));

    // An alpha below 255 sets the palette colour and turns translucency on.
    QTKCommonPlatfromApi::setMacTransBackgroundColor(&window, QColor(0, 0, 255, 128));
    QCOMPARE(window.palette().color(QPalette::Window), QColor(0, 0, 255, 128));
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
}

void tst_PlatformApi::windowlessWidgetsAreLeftAlone()
{
    QTKCommonPlatfromApi::setWindowsIgnoresMouse(nullptr);
    QTKCommonPlatfromApi::setMacTransBackgroundColor(nullptr, Qt::white);
    // Never shown, so the widget has no native window; the checks below confirm that neither
    // helper changes it.
    QWidget never;
    const Qt::WindowFlags before = never.windowFlags();
    QTKCommonPlatfromApi::setWindowsIgnoresMouse(&never);
    QTKCommonPlatfromApi::setMacTransBackgroundColor(&never, Qt::white);
    QCOMPARE(never.windowFlags(), before);
    QVERIFY(!never.testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(!never.autoFillBackground());
}

void tst_PlatformApi::autoStartEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "parlowe" << "\"%1/parlowe\"";
    QTest::newRow("space") << "Corvane Parlowe" << "\"%1/Corvane Parlowe\"";
    // For a$b"c%d`e, the Exec line reads "<dir>/a\\$b\\"c%%d\\`e": $, " and the backtick each get
    // two backslashes, and % is doubled. arg fills %1 with the temporary folder.
    QTest::newRow("reserved characters") << "a$b\"c%d`e" << "\"%1/a\\\\$b\\\\\"c%%d\\\\`e\"";
}

void tst_PlatformApi::autoStartEntry()
{
    QFETCH(QString, name);
    QFETCH(QString, exec);
    const QString program = m_folder->filePath(name);
    QVERIFY(writeFile(program, "#!/bin/sh\n"));
    QTKCommonPlatfromApi::setAutoStartApp(program, true);
    const QString entry = QTKCommonPlatfromApi::autoStartEntryPath(program);
    // The entry is named after the program's file name plus .desktop, inside the autostart folder.
    QCOMPARE(entry, autostartFolder() + "/" + name + ".desktop");
    const QString text = QString::fromUtf8(readAll(entry));
    QVERIFY2(text.startsWith("[Desktop Entry]\n"), qPrintable(text));
    QVERIFY(text.contains("\nType=Application\n"));
    QVERIFY2(text.contains("\nExec=" + exec.arg(m_folder->path()) + "\n"), qPrintable(text));

    QTKCommonPlatfromApi::setAutoStartApp(program, false);
    QVERIFY(!QFile::exists(entry));
}

void tst_PlatformApi::removingLeavesOtherApps()
{
    const QString program = m_folder->filePath("Parlowe");
    QVERIFY(writeFile(program, "#!/bin/sh\n"));
    const QString longer = autostartFolder() + "/Parlowe Helper.desktop";
    const QString shorter = autostartFolder() + "/Parlow.desktop";
    QVERIFY(writeFile(longer, "[Desktop Entry]\nExec=" + program.toUtf8() + " --helper\n"));
    QVERIFY(writeFile(shorter, "[Desktop Entry]\n"));
    QTKCommonPlatfromApi::setAutoStartApp(program, true);
    QTKCommonPlatfromApi::setAutoStartApp(program, false);
    // Only the program's own entry is removed. A longer name starting with the same letters, a
    // shorter name that is a prefix of it, and an entry whose Exec mentions the program all stay.
    QCOMPARE(QDir(autostartFolder()).entryList(QDir::Files), QStringList({"Parlow.desktop", "Parlowe Helper.desktop"}));
    QVERIFY(readAll(longer).endsWith(" --helper\n"));
}

void tst_PlatformApi::missingProgramChangesNothing()
{
    const QString missing = m_folder->filePath("Parlowe");
    // Enabling a program that does not exist does not even create the autostart folder.
    QTKCommonPlatfromApi::setAutoStartApp(missing, true);
    QVERIFY(!QDir(autostartFolder()).exists());
    const QString entry = QTKCommonPlatfromApi::autoStartEntryPath(missing);
    QVERIFY(writeFile(entry, "[Desktop Entry]\nName=kept\n"));
    // Disabling a missing program leaves an existing entry untouched, and so does disabling with
    // an empty path.
    QTKCommonPlatfromApi::setAutoStartApp(missing, false);
    QCOMPARE(readAll(entry), QByteArray("[Desktop Entry]\nName=kept\n"));
    QTKCommonPlatfromApi::setAutoStartApp(QString(), false);
    QVERIFY(QFile::exists(entry));
}

QTEST_MAIN(tst_PlatformApi)
#include "tst_platformapi.moc"
