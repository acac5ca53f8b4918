/*
 * Tests the MMLog functions by writing a log into a temporary folder and reading it back line by
 * line, checking the message after each time stamp. The test functions share one log across the
 * run: the folder and file opened in firstLineNamesTheBuildAndLinesEndOnce are reused by the tests
 * after it, so they depend on QtTest running slots in the order they are declared. Each test
 * covers one property: switching on and off, one line per call, thread safety, escaping of control
 * characters, refusing a second or too long open, and file permissions.
 */
#include "MMLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

#include <sys/stat.h>

namespace {

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split('\n');
    // A trailing newline leaves an empty last element, which is dropped so the count matches the
    // lines written.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A line is a bracketed date and time with milliseconds, one space, then the message, which is
// captured.
const QRegularExpression kLinePattern(
    QStringLiteral("^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3}\\] (.*)$"));

QString messageOf(const QString& line)
{
    const QRegularExpressionMatch match = kLinePattern.match(line);
    // A line not in the expected form is returned marked, so a failed comparison shows the whole
    // raw line.
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<malformed: %1>").arg(line);
}

int modeOf(const QString& path)
{
    struct stat info {};
    // Only the permission bits are kept, so the value compares directly with 0700 or 0600; -1
    // means stat failed.
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

class TestLog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString logPath() const { return m_dir.path() + "/logs/log.txt"; }

private slots:
    void nothingIsWrittenBeforeLoggingIsSwitchedOn()
    {
        // Opening succeeds while logging is off, yet neither the folder nor the file is made, and
        // the next test can still open the log.
        QCOMPARE(MMLogInit(qPrintable(m_dir.path() + "/logs"), "log.txt"), 1);
        MMLog("dropped");
        QVERIFY(!QFile::exists(logPath()));
        QVERIFY(!QDir(m_dir.path() + "/logs").exists());
    }

    void firstLineNamesTheBuildAndLinesEndOnce()
    {
        MMLogEnable(1);
        QCOMPARE(MMLogInit(qPrintable(m_dir.path() + "/logs"), "log.txt"), 1);
        QFileInfo folder(m_dir.path() + "/logs");
        QVERIFY(folder.isExecutable() && folder.isWritable());

        // Four calls give five lines because the opening line naming the build comes first; a
        // message's own trailing newline is not doubled, and a "%" inside an argument stays
        // literal.
        MMLog("plain %d", 7);
        MMLog("ends with newline\n");
        MMLog("%s", "");
        MMLog("%s", "100% outside text %s stays as it is");

        const QStringList lines = readLines(logPath());
        QCOMPARE(lines.size(), 5);
        QVERIFY(messageOf(lines[0]).startsWith("[CC]Build: "));
        QCOMPARE(messageOf(lines[1]), QStringLiteral("plain 7"));
        QCOMPARE(messageOf(lines[2]), QStringLiteral("ends with newline"));
        QCOMPARE(messageOf(lines[3]), QString());
        QCOMPARE(messageOf(lines[4]), QStringLiteral("100% outside text %s stays as it is"));
    }

    void aDeletedLogIsMadeAgainByTheNextLine()
    {
        // The file left by the previous test is removed; the next message alone recreates it, with
        // no new build line.
        QVERIFY(QFile::remove(logPath()));
        MMLog("after delete");
        const QStringList lines = readLines(logPath());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(messageOf(lines[0]), QStringLiteral("after delete"));
    }

    void switchedOffWritesNothingAndKeepsTheFileOpen()
    {
        MMLogEnable(0);
        MMLog("off");
        // Messages sent while off are dropped, and after closing and switching on again the next
        // message still reaches the same path.
        QCOMPARE(MMLogClose(), 1);
        MMLogEnable(1);
        MMLog("on again");
        const QStringList lines = readLines(logPath());
        QCOMPARE(messageOf(lines.last()), QStringLiteral("on again"));
        QVERIFY(!lines.join('\n').contains("off"));
    }

    void concurrentWritersLeaveWholeLines()
    {
        QFile::remove(logPath());
        const int perThread = 500;
        QList<int> threads {0, 1, 2, 3};
        // Four workers write 500 lines each, so exactly 2000 whole lines must come back, none of
        // them interleaved.
        QtConcurrent::blockingMap(threads, [](int thread) {
            for (int i = 0; i < perThread; ++i)
                MMLog("thread %d line %d %s", thread, i, "padding-padding-padding-padding");
        });
        const QStringList lines = readLines(logPath());
        QCOMPARE(lines.size(), 4 * perThread);
        const QRegularExpression whole(QStringLiteral("^thread [0-3] line \\d+ padding-padding-padding-padding$"));
        for (const QString& line : lines)
            QVERIFY2(whole.match(messageOf(line)).hasMatch(), qPrintable(line));
    }

    // A name from a backup with a line break (or another control character)
    // must not forge a line of its own in the log.
    void controlCharactersAreEscaped_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("logged");
        QTest::newRow("line break") << QByteArray("a\n[2026-01-01 00:00:00:000] forged") << "a\\n[2026-01-01 00:00:00:000] forged";
        QTest::newRow("carriage return") << QByteArray("a\rb") << "a\\rb";
        QTest::newRow("tab") << QByteArray("a\tb") << "a\\tb";
        QTest::newRow("terminal escape") << QByteArray("\x1b[31mred") << "\\x1b[31mred";
        QTest::newRow("delete") << QByteArray("a\x7f") << "a\\x7f";
        QTest::newRow("utf-8 stays") << QByteArray("Gr\xc3\xbc\xc3\x9f""e") << QString::fromUtf8("Grüße");
    }

    void controlCharactersAreEscaped()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, logged);
        QFile::remove(logPath());
        // The newline at the end of the format is still removed, while control characters inside
        // the argument are written as escapes.
        MMLog("file %s\n", name.constData());
        const QStringList lines = readLines(logPath());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(messageOf(lines[0]), QStringLiteral("file ") + logged);
    }

    void aSecondOpenIsRefusedAndAnEmptyNameMeansAppLog()
    {
        // A log is open here, so another open returns 0 and makes nothing; after closing, a null
        // name opens app.log.
        QCOMPARE(MMLogInit(qPrintable(m_dir.path() + "/other"), "x.txt"), 0);
        QVERIFY(!QFile::exists(m_dir.path() + "/other/x.txt"));

        QCOMPARE(MMLogClose(), 1);
        QCOMPARE(MMLogInit(qPrintable(m_dir.path() + "/other"), nullptr), 1);
        QVERIFY(QFile::exists(m_dir.path() + "/other/app.log"));
    }

    // The log holds names from the user's backups: its folder, even one made
    // earlier with the umask's mode, and its file are the user's alone.
    void logIsPrivateWhateverTheUmask()
    {
        MMLogClose();
        const QString folder = m_dir.path() + "/made-earlier";
        // With the umask at 0, the folder would be made 0777; the log must still narrow the folder
        // to 0700 and the file to 0600. The umask is restored before the checks, so a failed check
        // cannot leave it at 0.
        const mode_t previous = umask(0);
        const bool made = QDir().mkpath(folder);
        const int opened = MMLogInit(qPrintable(folder), "log.txt");
        MMLog("first line");
        umask(previous);
        QVERIFY(made);
        QCOMPARE(opened, 1);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(folder + "/log.txt"), 0600);
        MMLogClose();
    }

    void aTooLongPathIsRefused()
    {
        MMLogClose();
        // A 520-character name makes the path too long, so opening returns 0, and MMLog is then
        // called with no log open.
        const QByteArray longName(520, 'n');
        QCOMPARE(MMLogInit(qPrintable(m_dir.path()), longName.constData()), 0);
        MMLog("nowhere");
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
