/*
 * Exercises the password check of an encrypted backup folder. startCheck runs the check in the
 * background, reporting progress through emitCheckProgress up to a full scale of 10000 and ending
 * with one emitCheckFinished that carries the verdict. Failures are written as log lines, which
 * SimulatedDeviceLab counts. Both backups share one password, but one uses the fixture's slow
 * round count so that a check lasts long enough to be stopped or restarted midway. Tests wait on
 * the object and then flush posted events, so any signal queued by a stopped or superseded run
 * would show if it were delivered.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "BackupFolderFixture.h"
#include "EventWait.h"
#include "QCheckPasswordObject.h"
#include "SimulatedDeviceLab.h"

namespace {

// Written into both backups; the wrong password tried later differs only by its last letter.
const char* const kPassword = "harbour lights";

// The first argument of each emission, in emission order.
QList<int> valuesOf(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& args : spy)
        values.append(args.at(0).toInt());
    return values;
}

} // namespace

class TestCheckPassword : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Counts log lines across all tests, so a test whose line others also log compares against the
    // count it saw first.
    SimulatedDeviceLab m_log;
    QString m_encrypted;
    QString m_slow;

private slots:
    void initTestCase()
    {
        BackupFolderFixture::Backup backup;
        backup.password = QString::fromUtf8(kPassword);
        m_encrypted = m_dir.filePath(QStringLiteral("encrypted"));
        QVERIFY(BackupFolderFixture::write(m_encrypted, backup));
        // Same backup and password, only slower to check.
        backup.passwordRounds = BackupFolderFixture::kSlowPasswordRounds;
        m_slow = m_dir.filePath(QStringLiteral("slow"));
        QVERIFY(BackupFolderFixture::write(m_slow, backup));
    }

    void theRightPasswordFinishesWithTrue()
    {
        QCheckPasswordObject check;
        QSignalSpy progress(&check, &QCheckPasswordObject::emitCheckProgress);
        QSignalSpy finished(&check, &QCheckPasswordObject::emitCheckFinished);
        check.startCheck(m_encrypted, QString::fromUtf8(kPassword));
        QVERIFY(finished.wait(EventWait::kDeadlineMs));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        // The last progress reaches full scale.
        QCOMPARE(valuesOf(progress).last(), 10000);
    }

    void aWrongPasswordIsLoggedAndFinishesWithFalse()
    {
        QCheckPasswordObject check;
        QSignalSpy finished(&check, &QCheckPasswordObject::emitCheckFinished);
        check.startCheck(m_encrypted, QStringLiteral("harbour light"));
        QVERIFY(finished.wait(EventWait::kDeadlineMs));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(m_log.logCount(QStringLiteral("[UI] CheckPassword Failed:password is false.")), 1);
    }

    void missingInputFinishesWithFalse_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("line");
        QTest::newRow("no password") << m_encrypted << QString() << "[UI] CheckPassword Failed:param is empty.";
        // An empty folder or password logs the same line; a folder that does not exist, or one
        // that holds no backup, each log their own.
        QTest::newRow("no folder") << QString() << "x" << "[UI] CheckPassword Failed:param is empty.";
        QTest::newRow("missing folder") << m_dir.filePath(QStringLiteral("nowhere")) << "x"
                                        << "[UI] CheckPassword Failed:set backup path.";
        QTest::newRow("not a backup") << m_dir.path() << "x" << "[UI] CheckPassword Failed:get check progress.";
    }

    void missingInputFinishesWithFalse()
    {
        QFETCH(QString, folder);
        QFETCH(QString, password);
        QFETCH(QString, line);
        // Taken first, since the rows that share a line add to one count.
        const int before = m_log.logCount(line);
        QCheckPasswordObject check;
        QSignalSpy finished(&check, &QCheckPasswordObject::emitCheckFinished);
        check.startCheck(folder, password);
        QVERIFY(finished.wait(EventWait::kDeadlineMs));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(m_log.logCount(line), before + 1);
    }

    void aStoppedCheckEndsWithoutAFinish()
    {
        QCheckPasswordObject check;
        QSignalSpy progress(&check, &QCheckPasswordObject::emitCheckProgress);
        QSignalSpy finished(&check, &QCheckPasswordObject::emitCheckFinished);
        check.startCheck(m_slow, QString::fromUtf8(kPassword));
        // Waits for the first progress, so the stop lands while the slow check runs.
        QVERIFY(progress.wait(EventWait::kDeadlineMs));
        check.stopCheck();
        QVERIFY(check.wait(EventWait::kDeadlineMs));
        QVERIFY(check.isStopped());
        // Delivers whatever the ended check posted, so a queued finish would be counted.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(finished.count(), 0);
        // Stopped short of full scale.
        QVERIFY(valuesOf(progress).last() < 10000);
    }

    void aCheckStartedAgainReportsOnlyTheSecondRun_data()
    {
        QTest::addColumn<bool>("firstRunQueued");
        QTest::newRow("while the first runs") << false;
        QTest::newRow("with the first run's results queued") << true;
    }

    void aCheckStartedAgainReportsOnlyTheSecondRun()
    {
        QFETCH(bool, firstRunQueued);
        QCheckPasswordObject check;
        QSignalSpy finished(&check, &QCheckPasswordObject::emitCheckFinished);
        QSignalSpy progress(&check, &QCheckPasswordObject::emitCheckProgress);
        if (firstRunQueued) {
            check.startCheck(m_encrypted, QStringLiteral("wrong"));
            // Ends without this thread taking an event: everything it said waits.
            QVERIFY(check.wait(EventWait::kDeadlineMs));
        } else {
            // On the slow backup, the first run is still going when the second starts.
            check.startCheck(m_slow, QStringLiteral("wrong"));
        }
        check.startCheck(m_encrypted, QString::fromUtf8(kPassword));
        QVERIFY(finished.wait(EventWait::kDeadlineMs));
        QVERIFY(check.wait(EventWait::kDeadlineMs));
        QCoreApplication::sendPostedEvents();
        // One finish, true, and one full-scale progress: nothing of the first, wrong-password run
        // is delivered.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(valuesOf(progress).count(10000), 1);
    }

    void aStoppedCheckSaysNothingOfWhatItQueued()
    {
        QCheckPasswordObject check;
        QSignalSpy progress(&check, &QCheckPasswordObject::emitCheckProgress);
        QSignalSpy finished(&check, &QCheckPasswordObject::emitCheckFinished);
        check.startCheck(m_encrypted, QString::fromUtf8(kPassword));
        QVERIFY(check.wait(EventWait::kDeadlineMs));
        // Stopped after the run ended, with its signals still posted.
        check.stopCheck();
        QCoreApplication::sendPostedEvents();
        // A stop drops even what was already queued.
        QVERIFY(progress.isEmpty());
        QVERIFY(finished.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCheckPassword)
#include "tst_checkpassword.moc"
