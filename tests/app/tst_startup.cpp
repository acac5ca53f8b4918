#include "EventWait.h"
#include "QTKProjectPath.h"
#include "SimulatedDeviceLab.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

#include <sys/stat.h>

namespace {

QString program(const char* name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

QString appDataFile(const char* name)
{
    // The program names its folder after the product; the test has no identity of its own.
    return QTKProjectPath::getAppDataPath(QStringLiteral("Corvane Parlowe")) + QLatin1Char('/') + QLatin1String(name);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How many times a window was built: each one writes the version line.
int windowsBuilt()
{
    return readFile(appDataFile("log.txt")).count("[UI] --------------- Corvane Parlowe");
}

// Stops and reaps a started program whatever state it is in.
struct Stopper
{
    QProcess& process;
    ~Stopper()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGCONT);
        process.kill();
        process.waitForFinished(EventWait::kDeadlineMs);
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        QFile::remove(appDataFile("log.txt"));
        QFile::remove(appDataFile("ProjectDatas.xml"));
    }

    void secondStartHandsOverAndEnds()
    {
        QProcess first;
        Stopper stopFirst{first};
        first.start(program("parlowe"), QStringList());
        QVERIFY(first.waitForStarted());
        // The window is built once the log has its header; the instance channel is open by then.
        WAIT_FOR_COMPARE(windowsBuilt(), 1);

        QProcess second;
        second.start(program("parlowe"), QStringList());
        QVERIFY(second.waitForFinished(EventWait::kDeadlineMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // A running instance that does not answer: the second start gives up after its time-out.
        ::kill(pid_t(first.processId()), SIGSTOP);
        QElapsedTimer waited;
        waited.start();
        second.start(program("parlowe"), QStringList());
        QVERIFY(second.waitForFinished(EventWait::kDeadlineMs));
        QCOMPARE(second.exitCode(), 1);
        // It waited for an answer rather than failing at once; the time-out itself is the peer's.
        qInfo("the stopped instance was given up on after %lld ms", waited.elapsed());
        QVERIFY2(waited.elapsed() >= 1000, qPrintable(QString::number(waited.elapsed())));
        ::kill(pid_t(first.processId()), SIGCONT);

        QCOMPARE(windowsBuilt(), 1);
    }

    // Files the program makes through Qt or any library are private too.
    void runsWithAPrivateFileMask()
    {
        const mode_t before = ::umask(S_IWGRP | S_IWOTH);
        QProcess run;
        Stopper stop{run};
        run.start(program("parlowe"), QStringList());
        ::umask(before);
        QVERIFY(run.waitForStarted());
        WAIT_FOR_COMPARE(windowsBuilt(), 1);
        const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(run.processId()));
        QVERIFY2(status.contains("\nUmask:\t0077\n"), status.constData());
    }

    // A start from a terminal with an iPhone plugged: the program's debug lines
    // and warnings reach its log, and nothing reaches the terminal.
    void debugLinesGoToTheLogOnly()
    {
        SimulatedDeviceLab lab;
        QVERIFY(lab.addDevice(SimulatedDeviceLab::iPhone(QStringLiteral("00008110-000000000000A5A5"),
                                                         QStringLiteral("0xA5A5"))));
        QProcess run;
        Stopper stop{run};
        run.start(program("parlowe"), QStringList());
        QVERIFY(run.waitForStarted());
        // The device is read before the line that says it connected.
        WAIT_FOR(readFile(appDataFile("log.txt")).contains("[UI] Connect Device,ECID: "));
        run.kill();
        QVERIFY(run.waitForFinished(EventWait::kDeadlineMs));
        QVERIFY(readFile(appDataFile("log.txt")).contains("QTKDeviceInfo::InitInfo()---------->END"));
        const QByteArray terminal = run.readAllStandardOutput() + run.readAllStandardError();
        QVERIFY2(terminal.isEmpty(), terminal.constData());
    }

    void closingWritesEverySettingAtExit()
    {
        QProcess run;
        Stopper stop{run};
        run.start(program("parlowe_closing_probe"), QStringList());
        QVERIFY(run.waitForFinished(EventWait::kDeadlineMs));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);

        const QByteArray saved = readFile(appDataFile("ProjectDatas.xml"));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        for (const QByteArray& entry : QList<QByteArray>{
                 "<sc_default_open_path>" + documents.toUtf8() + "/Corvane Parlowe/backup</sc_default_open_path>",
                 "<sc_display_language>English</sc_display_language>",
                 "<bc_pop_close_message>1</bc_pop_close_message>", "<bc_auto_update>1</bc_auto_update>",
                 "<bc_auto_close_min>1</bc_auto_close_min>", "<bc_show_logs>1</bc_show_logs>",
                 "<sc_backup_out_path>" + documents.toUtf8() + "/Corvane Parlowe/backup</sc_backup_out_path>",
                 "<sc_export_out_path>" + documents.toUtf8() + "/Corvane Parlowe/export</sc_export_out_path>",
                 "<bc_auto_open_export>1</bc_auto_open_export>"}) {
            QVERIFY2(saved.contains(entry), entry.constData());
        }
        QCOMPARE(windowsBuilt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
