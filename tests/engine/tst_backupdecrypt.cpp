/*
 * Tests QBackupDecryptObject, which decrypts one app's data from an iPhone backup into a
 * destination folder on its own thread, reporting progress and a finish signal. initTestCase
 * writes a plain backup and three encrypted ones: normal, with slow key derivation, and with large
 * media. Each test decrypts into a fresh numbered destination. Progress runs from 0 to 10000, and
 * a run that fails the password check reports no more than 1000. The tests check that scale, reuse
 * of a finished destination, permissions, refusal of links and missing backups, stopping and
 * restarting.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "BackupFolderFixture.h"
#include "ChatDataSnapshot.h"
#include "EventWait.h"
#include "QBackupDecryptObject.h"
#include "QChatAppCategory.h"
#include "QFileUtil.h"
#include "SimulatedDeviceLab.h"

namespace {

const char* const kPassword = "harbour lights";
// The chat-data category bit for WhatsApp alone, used both to choose what to decrypt and what to
// parse.
const unsigned long long kWhatsApp = chatDataCategoryOf(Wat_Ui::WhatsApp);
// All group and other bits: a destination counts as closed when its permissions masked with this
// are empty.
const QFile::Permissions kOthersAndGroup = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
    | QFile::WriteOther | QFile::ExeOther;

// The first argument of each recorded signal, in emission order.
QList<int> valuesOf(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& args : spy)
        values.append(args.at(0).toInt());
    return values;
}

// What a parse of the backup shows: per chat its name and its messages.
QStringList chatsOf(const QString& backup, unsigned long long categories)
{
    const ChatDataSnapshot snapshot = ChatDataSnapshot::parse(backup.toStdString(), categories);
    QStringList lines;
    for (const SnapshotResult& result : snapshot.results) {
        for (const SnapshotChat& chat : result.chats) {
            // Each chat gives a "<category> <chat name>" line followed by one "<date> <text>" line
            // per message. Two parses therefore compare equal only if their chats and messages
            // match in order.
            lines.append(QStringLiteral("%1 %2").arg(result.category).arg(QString::fromStdString(chat.name)));
            for (const SnapshotMessage& message : chat.messages)
                lines.append(QString::fromStdString(message.date + " " + message.text));
        }
    }
    return lines;
}

bool isEmptyFolder(const QString& path)
{
    // A folder that does not exist does not count as empty.
    return QDir(path).exists() && !QFileUtil::isDirectoryNotEmpty(path);
}

} // namespace

class TestBackupDecrypt : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Constructed for its log alone; the tests count log lines through it.
    SimulatedDeviceLab m_log;
    // initTestCase changes this: once the password is set, every backup written from it afterwards
    // is encrypted.
    BackupFolderFixture::Backup m_backup;
    QString m_plain;
    QString m_encrypted;
    QString m_slow;
    QString m_large;
    int m_destinations = 0;

    // A new, empty destination, as the callers make it.
    QString newDestination()
    {
        // Each call makes the next numbered folder, decrypt/1 then decrypt/2 and so on, and
        // returns an empty string when mkpath fails.
        const QString path = m_dir.filePath(QStringLiteral("decrypt/%1").arg(++m_destinations));
        return QDir().mkpath(path) ? path : QString();
    }

    struct Run
    {
        QList<int> progress;
        QList<bool> finishes;
    };

    static Run decrypt(const QString& backup, const QString& destination, const QString& password)
    {
        QBackupDecryptObject worker;
        QSignalSpy progress(&worker, &QBackupDecryptObject::emitDecryptProgress);
        QSignalSpy finished(&worker, &QBackupDecryptObject::emitDecryptFinish);
        Run run;
        // A refused start, or no finish within the deadline, returns an empty Run. Its empty
        // finishes fail every comparison with {true} or {false}.
        if (!worker.startDecrypt(backup, destination, password, kWhatsApp) || !finished.wait(EventWait::kDeadlineMs))
            return run;
        // The spies are read after the first finish, so progress holds everything reported up to
        // then.
        run.progress = valuesOf(progress);
        for (const QList<QVariant>& args : finished)
            run.finishes.append(args.at(0).toBool());
        return run;
    }

private slots:
    void initTestCase()
    {
        m_backup.apps = Wat_Ui::WhatsApp | Wat_Ui::WhatsAppBusiness;
        m_plain = m_dir.filePath(QStringLiteral("plain"));
        QVERIFY(BackupFolderFixture::write(m_plain, m_backup));
        // From here on each backup is encrypted with kPassword, the slow and large copies
        // included.
        m_backup.password = QString::fromUtf8(kPassword);
        m_encrypted = m_dir.filePath(QStringLiteral("encrypted"));
        QVERIFY(BackupFolderFixture::write(m_encrypted, m_backup));
        BackupFolderFixture::Backup slow = m_backup;
        // More key-derivation rounds make the password check last long enough to watch its
        // progress and to interrupt it.
        slow.passwordRounds = BackupFolderFixture::kSlowPasswordRounds;
        m_slow = m_dir.filePath(QStringLiteral("slow"));
        QVERIFY(BackupFolderFixture::write(m_slow, slow));
        BackupFolderFixture::Backup large = m_backup;
        // Enough media that the copy runs for a good while after its first report.
        large.mediaMebibytes = 96;
        m_large = m_dir.filePath(QStringLiteral("large"));
        QVERIFY(BackupFolderFixture::write(m_large, large));
    }

    void theDecryptedFolderParsesLikeThePlainBackup()
    {
        const QString destination = newDestination();
        const Run run = decrypt(m_encrypted, destination, QString::fromUtf8(kPassword));
        QCOMPARE(run.finishes, QList<bool>{true});
        QCOMPARE(run.progress.last(), 10000);
        const QStringList plain = chatsOf(m_plain, kWhatsApp);
        // The plain backup must show both fixture chats, so the next comparison is not between two
        // empty lists.
        QCOMPARE(plain.filter(QStringLiteral("Hello from")).size(), 2);
        QCOMPARE(chatsOf(destination, kWhatsApp), plain);
        // Only the asked app's data was decrypted.
        QVERIFY(chatsOf(destination, chatDataCategoryOf(Wat_Ui::WhatsAppBusiness)).isEmpty());
    }

    void progressRunsOnOneScaleForBothSteps()
    {
        const Run run = decrypt(m_slow, newDestination(), QString::fromUtf8(kPassword));
        QCOMPARE(run.finishes, QList<bool>{true});
        QVERIFY(run.progress.size() >= 2);
        QCOMPARE(run.progress.last(), 10000);
        // The slow password check reports several values on the first tenth.
        QVERIFY(run.progress.first() < 1000);
        // Progress must never fall back or pass 10000, across both the password check and the
        // copy.
        int previous = 0;
        for (int value : run.progress) {
            QVERIFY2(value >= previous && value <= 10000, qPrintable(QString::number(value)));
            previous = value;
        }
    }

    void aFinishedDestinationIsUsedAgainOnlyAfterThePasswordCheck_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("password");
        // One letter short of kPassword.
        QTest::newRow("wrong password") << m_encrypted << QStringLiteral("harbour light");
        // The temporary folder itself, which holds no backup at its top.
        QTest::newRow("no backup there") << m_dir.path() << QString::fromUtf8(kPassword);
    }

    void aFinishedDestinationIsUsedAgainOnlyAfterThePasswordCheck()
    {
        QFETCH(QString, backup);
        QFETCH(QString, password);
        const QString reused = QStringLiteral("[UI] BackupDecrypt Success:The backup file has been decrypted, so "
                                              "there is no need to decrypt it again.");
        const QString destination = newDestination();
        QCOMPARE(decrypt(m_encrypted, destination, QString::fromUtf8(kPassword)).finishes, QList<bool>{true});
        const QString marker = destination + QStringLiteral("/Manifest.db");
        // The modification time of Manifest.db shows whether a later run rewrote the destination.
        const QDateTime written = QFileInfo(marker).lastModified();
        // Log lines add up over the whole test case, so only the difference is compared.
        const int reusedBefore = m_log.logCount(reused);

        // The filled folder answers nothing before the library has checked the password.
        const Run refused = decrypt(backup, destination, password);
        QCOMPARE(refused.finishes, QList<bool>{false});
        // A refused run never gets past the password check's share of the scale.
        for (int value : refused.progress)
            QVERIFY(value <= 1000);
        QCOMPARE(m_log.logCount(reused), reusedBefore);
        // Kept for the right password.
        QCOMPARE(QFileInfo(marker).lastModified(), written);

        const Run again = decrypt(m_encrypted, destination, QString::fromUtf8(kPassword));
        QCOMPARE(again.finishes, QList<bool>{true});
        QCOMPARE(again.progress.last(), 10000);
        QCOMPARE(QFileInfo(marker).lastModified(), written);
        // The right password reuses the finished destination: nothing is rewritten, and the reuse
        // line is logged exactly once more.
        QCOMPARE(m_log.logCount(reused), reusedBefore + 1);
    }

    void aFinishedDestinationFoundEmptyIsDecryptedAgain()
    {
        const QString destination = newDestination();
        QCOMPARE(decrypt(m_encrypted, destination, QString::fromUtf8(kPassword)).finishes, QList<bool>{true});
        // Once cleared, the destination no longer counts as finished, and the next run decrypts
        // everything again.
        QVERIFY(QFileUtil::clearFolder(destination, false));
        const Run again = decrypt(m_encrypted, destination, QString::fromUtf8(kPassword));
        QCOMPARE(again.finishes, QList<bool>{true});
        QCOMPARE(chatsOf(destination, kWhatsApp), chatsOf(m_plain, kWhatsApp));
    }

    void aDestinationLeftByAnEarlierRunIsDecryptedInto()
    {
        const QString destination = newDestination();
        // A stray file in the destination neither blocks the decryption nor gets removed by it.
        QVERIFY(QFile(destination + QStringLiteral("/left-over.txt")).open(QIODevice::WriteOnly));
        QCOMPARE(decrypt(m_encrypted, destination, QString::fromUtf8(kPassword)).finishes, QList<bool>{true});
        QVERIFY(QFile::exists(destination + QStringLiteral("/left-over.txt")));
        QCOMPARE(chatsOf(destination, kWhatsApp), chatsOf(m_plain, kWhatsApp));
    }

    void aWrongPasswordDecryptsNothing()
    {
        const QString destination = newDestination();
        const Run run = decrypt(m_encrypted, destination, QStringLiteral("harbour light"));
        QCOMPARE(run.finishes, QList<bool>{false});
        // A failed password check leaves the destination empty.
        QVERIFY(isEmptyFolder(destination));
        QVERIFY(m_log.logCount(QStringLiteral("[UI] BackupDecrypt Failed:password is false.")) >= 1);
        for (int value : run.progress)
            QVERIFY(value <= 1000);
    }

    void theDestinationIsClosedToOthers()
    {
        // Made open, as a folder of an earlier version could be.
        const QString destination = newDestination();
        // In Qt's permission flags, 0x7755 gives the owner every right and gives group and others
        // read and execute.
        QVERIFY(QFile::setPermissions(destination, QFile::Permissions(0x7755)));
        QCOMPARE(decrypt(m_encrypted, destination, QString::fromUtf8(kPassword)).finishes, QList<bool>{true});
        // Decrypting removes every group and other permission from an existing destination.
        QCOMPARE(QFileInfo(destination).permissions() & kOthersAndGroup, QFile::Permissions());
        // A destination that does not exist yet is made with its parents, all closed.
        const QString made = m_dir.filePath(QStringLiteral("fresh/WhatsApp/digest"));
        QCOMPARE(decrypt(m_encrypted, made, QString::fromUtf8(kPassword)).finishes, QList<bool>{true});
        for (const QString& folder : {made, m_dir.filePath(QStringLiteral("fresh/WhatsApp")),
                                      m_dir.filePath(QStringLiteral("fresh"))})
            QCOMPARE(QFileInfo(folder).permissions() & kOthersAndGroup, QFile::Permissions());
    }

    void aLinkAtTheDestinationDecryptsNothing()
    {
        QTemporaryDir outside;
        const QString link = m_dir.filePath(QStringLiteral("linked-destination"));
        QVERIFY(QFile::link(outside.path(), link));
        QBackupDecryptObject worker;
        // startDecrypt refuses a symbolic-link destination at once, starts no thread, and writes
        // nothing at the link's target.
        QVERIFY(!worker.startDecrypt(m_encrypted, link, QString::fromUtf8(kPassword), kWhatsApp));
        QVERIFY(!worker.isRunning());
        QVERIFY(isEmptyFolder(outside.path()));
    }

    void aMissingBackupFolderStartsNothing()
    {
        QBackupDecryptObject worker;
        // A backup folder that does not exist is refused before any thread starts.
        QVERIFY(!worker.startDecrypt(m_dir.filePath(QStringLiteral("nowhere")), newDestination(),
                                     QString::fromUtf8(kPassword), kWhatsApp));
        QVERIFY(!worker.isRunning());
    }

    void aStoppedDecryptionEndsWithoutAFinishAndLeavesNothing_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<int>("stopFrom");
        // A threshold of 0 stops at the first report, while the slow password check is still
        // running. 1000 waits until the check is done and the copy of the large backup has begun.
        QTest::newRow("during the password check") << m_slow << 0;
        QTest::newRow("during the copy") << m_large << 1000;
    }

    void aStoppedDecryptionEndsWithoutAFinishAndLeavesNothing()
    {
        QFETCH(QString, backup);
        QFETCH(int, stopFrom);
        const QString destination = newDestination();
        QBackupDecryptObject worker;
        QSignalSpy progress(&worker, &QBackupDecryptObject::emitDecryptProgress);
        QSignalSpy finished(&worker, &QBackupDecryptObject::emitDecryptFinish);
        QVERIFY(worker.startDecrypt(backup, destination, QString::fromUtf8(kPassword), kWhatsApp));
        // Stopped as soon as the step reports, not at the next look of a timed wait.
        while (progress.isEmpty() || progress.last().at(0).toInt() < stopFrom)
            QVERIFY(progress.wait(EventWait::kDeadlineMs));
        // After the stop, the test waits for the thread to end before checking its traces.
        worker.stopDecrypt();
        QVERIFY(worker.wait(EventWait::kDeadlineMs));
        // Delivers signals still queued for this thread, so a finish queued by the stopped run
        // would be counted here.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(finished.count(), 0);
        // Whichever step it stopped in, the stopped run leaves the destination empty.
        QVERIFY(isEmptyFolder(destination));

        // Nothing of the stopped run counts as done: the next request decrypts.
        const Run again = decrypt(m_encrypted, destination, QString::fromUtf8(kPassword));
        QCOMPARE(again.finishes, QList<bool>{true});
        QVERIFY(again.progress.size() >= 1);
        QCOMPARE(chatsOf(destination, kWhatsApp), chatsOf(m_plain, kWhatsApp));
    }

    void aDecryptionStartedAgainReportsOnlyTheSecondRun_data()
    {
        QTest::addColumn<bool>("firstRunQueued");
        QTest::newRow("while the first runs") << false;
        QTest::newRow("with the first run's results queued") << true;
    }

    void aDecryptionStartedAgainReportsOnlyTheSecondRun()
    {
        QFETCH(bool, firstRunQueued);
        const QString first = newDestination();
        const QString second = newDestination();
        QBackupDecryptObject worker;
        QSignalSpy finished(&worker, &QBackupDecryptObject::emitDecryptFinish);
        if (firstRunQueued) {
            // The wrong password on the quickly derived backup fails fast.
            QVERIFY(worker.startDecrypt(m_encrypted, first, QStringLiteral("wrong"), kWhatsApp));
            // Ends without this thread taking an event: its failure waits in the queue.
            QVERIFY(worker.wait(EventWait::kDeadlineMs));
        } else {
            // The slow backup keeps the first run in its password check while the second is
            // started.
            QVERIFY(worker.startDecrypt(m_slow, first, QStringLiteral("wrong"), kWhatsApp));
        }
        // Starting the same worker again replaces the first run.
        QVERIFY(worker.startDecrypt(m_encrypted, second, QString::fromUtf8(kPassword), kWhatsApp));
        QVERIFY(finished.wait(EventWait::kDeadlineMs));
        QVERIFY(worker.wait(EventWait::kDeadlineMs));
        QCoreApplication::sendPostedEvents();
        // Only the second run's success arrives. The first run's failure is never delivered,
        // whether it was still running or already queued.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        // The replaced first run leaves its destination empty.
        QVERIFY(isEmptyFolder(first));
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestBackupDecrypt)
#include "tst_backupdecrypt.moc"
