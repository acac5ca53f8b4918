#include "MMLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

namespace {

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

const QRegularExpression kLinePattern(
    QStringLiteral("^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3}\\] (.*)$"));

QString messageOf(const QString& line)
{
    const QRegularExpressionMatch match = kLinePattern.match(line);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<malformed: %1>").arg(line);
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

    void aSecondOpenIsRefusedAndAnEmptyNameMeansAppLog()
    {
        QCOMPARE(MMLogInit(qPrintable(m_dir.path() + "/other"), "x.txt"), 0);
        QVERIFY(!QFile::exists(m_dir.path() + "/other/x.txt"));

        QCOMPARE(MMLogClose(), 1);
        QCOMPARE(MMLogInit(qPrintable(m_dir.path() + "/other"), nullptr), 1);
        QVERIFY(QFile::exists(m_dir.path() + "/other/app.log"));
    }

    void aTooLongPathIsRefused()
    {
        MMLogClose();
        const QByteArray longName(520, 'n');
        QCOMPARE(MMLogInit(qPrintable(m_dir.path()), longName.constData()), 0);
        MMLog("nowhere");
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
