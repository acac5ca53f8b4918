/*
 * Exercises QBackupRestoreObject as it restores plain and encrypted backup folders onto a
 * simulated device, checking its progress scale, its events, its decrypt failures and what ends up
 * in the device's chat store. initTestCase adds two simulated phones, only one with the app
 * installed, and writes a plain and an encrypted backup fixture with the same chats. init reseeds
 * the target's chat store with kOldChats before each test, so an unchanged store proves nothing
 * was written. startHeldRestore holds the device at 99 % so a test can act mid-restore, and
 * cleanup clears that hold so it cannot leak into the next test.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "BackupFolderFixture.h"
#include "EventWait.h"
#include "QBackupDecryptObject.h"
#include "QBackupRestoreObject.h"
#include "SimulatedDeviceLab.h"
#include "SmallDisk.h"
#include "ravel_device_sim.h"

namespace {

// Id of the simulated phone that lists the app as installed; deviceChatStore and target() both
// resolve through it, and every successful restore goes to it.
const char* const kTarget = "TARGET-0000000000000001";
// Id of a simulated phone given only default facts, so it has no installed apps and the library
// refuses to restore onto it.
const char* const kWithoutApps = "EMPTY-0000000000000002";
// Password both encrypted fixtures are written with; the wrong-password test passes a string that
// differs from it by one character.
const char* const kPassword = "harbour lights";
// Bytes init writes into the chat store before each test; comparing the store against them
// afterwards shows the restore changed nothing.
const QByteArray kOldChats = "chats the device had before";

// Collects the first argument of each recorded emission as an int, in emission order; three
// progress emissions of 0, 5000 and 10000 give {0, 5000, 10000}.
QList<int> valuesOf(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& args : spy)
        values.append(args.at(0).toInt());
    return values;
}

// An unopenable or missing file yields an empty array, so a comparison with kOldChats or a fixture
// store fails instead of aborting the test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBackupRestore : public QObject
{
    Q_OBJECT

public:
    // Before the application starts a thread: the mount namespace is the process's own.
    static void initMain() { SmallDisk::mount(); }

private:
    // Holds the backup fixtures and the numbered decrypt folders; all of them are removed with the
    // test object.
    QTemporaryDir m_dir;
    // The simulated devices, their folders, handles and the log that tests count lines in.
    SimulatedDeviceLab m_lab;
    // Plain fixture path, set once in initTestCase and shared by every test.
    QString m_plain;
    // Encrypted fixture path; same chats as m_plain, written with kPassword.
    QString m_encrypted;
    // Number of the last decrypt folder handed out; only newDecryptFolder advances it.
    int m_decryptFolders = 0;

    // Pre-increments, so the first call yields decrypt/1 and each restore gets a folder no earlier
    // restore used.
    QString newDecryptFolder() { return m_dir.filePath(QStringLiteral("decrypt/%1").arg(++m_decryptFolders)); }
    // Reads without advancing, so it names the folder the latest newDecryptFolder call returned; a
    // test checks it after the restore to see whether the copy is gone.
    QString lastDecryptFolder() const { return m_dir.filePath(QStringLiteral("decrypt/%1").arg(m_decryptFolders)); }

    // Builds <target folder>/<domain>/<store>, the file init seeds with kOldChats and tests
    // compare after a restore.
    QString deviceChatStore() const
    {
        return m_lab.deviceFolder(QLatin1String(kTarget)) + QLatin1Char('/')
            + QLatin1String(BackupFolderFixture::kWhatsAppDomain) + QLatin1Char('/')
            + QLatin1String(BackupFolderFixture::kChatStore);
    }

    // Handle of the target phone; initTestCase verifies it is non-null before any test uses it.
    devt_device_private* target() const { return m_lab.handle(QLatin1String(kTarget)); }

    // Built right after the restore object in each test, so no emission of the three recorded
    // signals is missed.
    struct Spies
    {
        explicit Spies(QBackupRestoreObject& restore)
            : events(&restore, &QBackupRestoreObject::emitRestoreEvent)
            , progress(&restore, &QBackupRestoreObject::emitRestoreProgress)
            , decryptFailed(&restore, &QBackupRestoreObject::emitDecryptFailed)
        {
        }
        QSignalSpy events;
        QSignalSpy progress;
        QSignalSpy decryptFailed;

        // True only if some progress emission equals value exactly, so a held value must be
        // emitted as such, not merely passed.
        bool progressReached(int value) const { return valuesOf(progress).contains(value); }
    };

    // Starts a restore that the device holds as its last step begins, at heldProgress.
    bool startHeldRestore(QBackupRestoreObject& restore, const Spies& spies, const QString& backup,
                          const QString& password, int heldProgress)
    {
        // The last step of a restore starts at 99 %.
        return devt_sim_hold_at(kTarget, 99)
            && restore.startRestore(target(), backup, Wat_Ui::WhatsApp, newDecryptFolder(), password)
            && EVENTUALLY(spies.progressReached(heldProgress));
    }

    // Waits until any recorded event carries code; events before or after it do not matter here.
    static bool waitForEvent(const Spies& spies, int code)
    {
        return EVENTUALLY(valuesOf(spies.events).contains(code));
    }

private slots:
    // The same Backup struct is written twice, first without and then with a password, so the two
    // fixtures differ only in encryption.
    void initTestCase()
    {
        QJsonObject withWhatsApp = SimulatedDeviceLab::iPhone(QLatin1String(kTarget), QStringLiteral("0x1a2b"));
        withWhatsApp.insert(QStringLiteral("installedApps"), QJsonArray{QStringLiteral("net.whatsapp.WhatsApp")});
        QVERIFY(m_lab.addDevice(withWhatsApp));
        // Default facts without installedApps give the second phone no apps.
        QVERIFY(m_lab.addDevice(SimulatedDeviceLab::iPhone(QLatin1String(kWithoutApps), QStringLiteral("0x3c4d"))));
        QVERIFY(target());
        BackupFolderFixture::Backup backup;
        backup.chats = QStringList{QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind"), QStringLiteral("Eva")};
        m_plain = m_dir.filePath(QStringLiteral("plain"));
        QVERIFY(BackupFolderFixture::write(m_plain, backup));
        backup.password = QString::fromUtf8(kPassword);
        m_encrypted = m_dir.filePath(QStringLiteral("encrypted"));
        QVERIFY(BackupFolderFixture::write(m_encrypted, backup));
    }

    void init()
    {
        // Creates the domain folder first, since the device folder need not contain it yet.
        QVERIFY(QDir().mkpath(QFileInfo(deviceChatStore()).path()));
        QFile store(deviceChatStore());
        // A short write fails the check because the byte count must equal the whole kOldChats.
        QVERIFY(store.open(QIODevice::WriteOnly) && store.write(kOldChats) == kOldChats.size());
    }

    void cleanup()
    {
        // -1 clears any hold on the target, including one a failed or stopped test never released.
        devt_sim_hold_at(kTarget, -1);
    }

    void aPlainBackupIsRestoredWithTheLibrarysProgress()
    {
        QBackupRestoreObject restore;
        Spies spies(restore);
        // A plain backup needs no password, and without a decryption the library's 99 % arrives
        // unscaled as 9900.
        QVERIFY(startHeldRestore(restore, spies, m_plain, QString(), 9900));
        QVERIFY(devt_sim_release_hold(kTarget));
        QVERIFY(waitForEvent(spies, TK_ENGINE::RestoreFinished));

        // The run must end at 10000, the top of the scale, and the store must hold exactly the
        // fixture's chat store.
        QCOMPARE(valuesOf(spies.progress).last(), 10000);
        QCOMPARE(spies.decryptFailed.count(), 0);
        QCOMPARE(readFile(deviceChatStore()),
                 BackupFolderFixture::chatStore(m_plain, QLatin1String(BackupFolderFixture::kWhatsAppDomain)));
    }

    // Decryption fills 0..1000 and the restore is scaled into 1000..10000: its 0 becomes 1000, its
    // 9900 becomes 9910 and its 10000 becomes 10000.
    void anEncryptedBackupIsDecryptedFirstOnTheSameScale()
    {
        QBackupRestoreObject restore;
        Spies spies(restore);
        // The restore's 9900 after a decryption: 1000 + 0.9 * 9900.
        QVERIFY(startHeldRestore(restore, spies, m_encrypted, QString::fromUtf8(kPassword), 9910));
        QVERIFY(devt_sim_release_hold(kTarget));
        QVERIFY(waitForEvent(spies, TK_ENGINE::RestoreFinished));

        const QList<int> progress = valuesOf(spies.progress);
        QCOMPARE(progress.last(), 10000);
        // The restore's own 0 lands on 1000, after the decryption's 0..1000.
        QVERIFY(progress.contains(1000));
        // Progress may repeat but never fall back, including across the switch from the decryption
        // to the restore.
        int previous = 0;
        for (int value : progress) {
            QVERIFY2(value >= previous, qPrintable(QString::number(value)));
            previous = value;
        }
        QCOMPARE(spies.decryptFailed.count(), 0);
        QCOMPARE(readFile(deviceChatStore()),
                 BackupFolderFixture::chatStore(m_encrypted, QLatin1String(BackupFolderFixture::kWhatsAppDomain),
                                                QString::fromUtf8(kPassword)));
    }

    // The decryption completes, but the library then refuses the phone without the app; that is
    // reported as decryptFailed, not as a restore event.
    void aDecryptionWhoseRestoreCannotStartReportsDecryptFailed()
    {
        QBackupRestoreObject restore;
        Spies spies(restore);
        devt_device_private* withoutApps = m_lab.handle(QLatin1String(kWithoutApps));
        QVERIFY(withoutApps);
        QVERIFY(restore.startRestore(withoutApps, m_encrypted, Wat_Ui::WhatsApp, newDecryptFolder(),
                                     QString::fromUtf8(kPassword)));
        QVERIFY(spies.decryptFailed.wait(EventWait::kDeadlineMs));
        // 1000 is the end of the decryption's share, so the decryption did finish before the start
        // was refused.
        QCOMPARE(valuesOf(spies.progress).last(), 1000);
        QVERIFY(spies.events.isEmpty());
        // The library's refusal code is logged at least once.
        QVERIFY(m_lab.logCount(QStringLiteral("[UI] Start backup recovery device failed: %1")
                                   .arg(DEVT_ERR_APP_NOT_INSTALLED))
                >= 1);
    }

    // Decryption fails before any restore starts, so no event arrives and the old chats stay.
    void aWrongPasswordReportsDecryptFailed()
    {
        QBackupRestoreObject restore;
        Spies spies(restore);
        QVERIFY(restore.startRestore(target(), m_encrypted, Wat_Ui::WhatsApp, newDecryptFolder(),
                                     QStringLiteral("harbour light")));
        QVERIFY(spies.decryptFailed.wait(EventWait::kDeadlineMs));
        QVERIFY(spies.events.isEmpty());
        QCOMPARE(readFile(deviceChatStore()), kOldChats);
    }

    // Writes a fresh encrypted fixture, then deletes the chat store file its manifest lists.
    void anEncryptedBackupLackingAFileIsRefused()
    {
        BackupFolderFixture::Backup backup;
        backup.password = QString::fromUtf8(kPassword);
        const QString lacking = m_dir.filePath(QStringLiteral("lacking"));
        QVERIFY(BackupFolderFixture::write(lacking, backup));
        // The chat store the manifest lists is gone: a copy without it would leave the app empty.
        const QString id = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray(BackupFolderFixture::kWhatsAppDomain) + '-' + BackupFolderFixture::kChatStore,
                                     QCryptographicHash::Sha1)
                .toHex());
        // The file lives under a folder named by the id's first two hex characters: an id starting
        // with ab is stored at lacking/ab/<id>.
        QVERIFY(QFile::remove(lacking + QLatin1Char('/') + id.left(2) + QLatin1Char('/') + id));
        QBackupRestoreObject restore;
        Spies spies(restore);
        QVERIFY(restore.startRestore(target(), lacking, Wat_Ui::WhatsApp, newDecryptFolder(), QString::fromUtf8(kPassword)));
        // The missing file is reported as a decrypt failure, with no restore event and the old
        // chats kept.
        QVERIFY(spies.decryptFailed.wait(EventWait::kDeadlineMs));
        QVERIFY(spies.events.isEmpty());
        QCOMPARE(readFile(deviceChatStore()), kOldChats);
    }

    // Each of these refusals returns false at once; the null device and the empty backup both fail
    // the parameter check, hence at least two copies of that log line.
    void refusedStarts()
    {
        QBackupRestoreObject restore;
        Spies spies(restore);
        QVERIFY(!restore.startRestore(nullptr, m_plain, Wat_Ui::WhatsApp, newDecryptFolder(), QString()));
        QVERIFY(!restore.startRestore(target(), QString(), Wat_Ui::WhatsApp, newDecryptFolder(), QString()));
        QVERIFY(m_lab.logCount(QStringLiteral("[UI] StartRestore Failed:param is empty.")) >= 2);
        // The library refuses a device without the app.
        QVERIFY(!restore.startRestore(m_lab.handle(QLatin1String(kWithoutApps)), m_plain, Wat_Ui::WhatsApp,
                                      newDecryptFolder(), QString()));
        // A backup folder that does not exist is not decrypted.
        QVERIFY(!restore.startRestore(target(), m_dir.filePath(QStringLiteral("nowhere")), Wat_Ui::WhatsApp,
                                      newDecryptFolder(), QString::fromUtf8(kPassword)));
        // Flushes queued signals so a late emission from any refused start would show up in the
        // spies.
        QCoreApplication::sendPostedEvents();
        QVERIFY(spies.events.isEmpty());
        QVERIFY(spies.decryptFailed.isEmpty());
    }

    // Here the start itself succeeds; the missing password surfaces later as RestoreFailed, and
    // the store keeps its old chats.
    void anEncryptedBackupWithoutPasswordFails()
    {
        QBackupRestoreObject restore;
        Spies spies(restore);
        QVERIFY(restore.startRestore(target(), m_encrypted, Wat_Ui::WhatsApp, newDecryptFolder(), QString()));
        QVERIFY(waitForEvent(spies, TK_ENGINE::RestoreFailed));
        QCOMPARE(readFile(deviceChatStore()), kOldChats);
    }

    // Stops the run while it is held at 9900; RestoreEnded must be the last event, so nothing
    // reports finishing after the stop.
    void aStoppedRestoreEndsAndLeavesTheDeviceAsItWas()
    {
        QBackupRestoreObject restore;
        Spies spies(restore);
        QVERIFY(startHeldRestore(restore, spies, m_plain, QString(), 9900));
        restore.stopRestore();
        QVERIFY(waitForEvent(spies, TK_ENGINE::RestoreEnded));
        QCOMPARE(spies.events.last().at(0).toInt(), int(TK_ENGINE::RestoreEnded));
        QCOMPARE(readFile(deviceChatStore()), kOldChats);
    }

    // Slow password rounds keep the password check running when stopRestore is called.
    void aRestoreStoppedWhileDecryptingEndsAsAStoppedRestore()
    {
        BackupFolderFixture::Backup backup;
        backup.password = QString::fromUtf8(kPassword);
        backup.passwordRounds = BackupFolderFixture::kSlowPasswordRounds;
        const QString slow = m_dir.filePath(QStringLiteral("slow"));
        QVERIFY(BackupFolderFixture::write(slow, backup));
        QBackupRestoreObject restore;
        Spies spies(restore);
        QVERIFY(restore.startRestore(target(), slow, Wat_Ui::WhatsApp, newDecryptFolder(), QString::fromUtf8(kPassword)));
        // The password check is still running: no library run exists to report the end.
        restore.stopRestore();
        QVERIFY(spies.events.wait(EventWait::kDeadlineMs));
        // Exactly one event, RestoreEnded, and no decryptFailed: a stop during decryption is
        // reported as an ended restore.
        QCOMPARE(valuesOf(spies.events), QList<int>{int(TK_ENGINE::RestoreEnded)});
        QCOMPARE(spies.decryptFailed.count(), 0);
        QCOMPARE(readFile(deviceChatStore()), kOldChats);
    }

    // road picks how the restore ends; event -1 marks the refused road, which waits for
    // decryptFailed instead of an event.
    void theDecryptedCopyLivesOnlyAsLongAsTheRestore_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("event");
        QTest::newRow("finished") << "finished" << int(TK_ENGINE::RestoreFinished);
        QTest::newRow("stopped while restoring") << "stopped" << int(TK_ENGINE::RestoreEnded);
        QTest::newRow("restore refused") << "refused" << -1;
        QTest::newRow("stopped while decrypting") << "stopped decrypting" << int(TK_ENGINE::RestoreEnded);
    }

    // The plain chats an encrypted restore decrypts are gone when the page hears of its end.
    void theDecryptedCopyLivesOnlyAsLongAsTheRestore()
    {
        QFETCH(QString, road);
        QFETCH(int, event);
        QBackupRestoreObject restore;
        Spies spies(restore);
        const QString password = QString::fromUtf8(kPassword);
        bool copyMade = false;
        // The refused road cannot hold the device, so copyMade is sampled on each progress signal
        // that arrives while waiting.
        if (road == QLatin1String("refused")) {
            // A device without the app: the library refuses to start after the decryption.
            QVERIFY(restore.startRestore(m_lab.handle(QLatin1String(kWithoutApps)), m_encrypted, Wat_Ui::WhatsApp,
                                         newDecryptFolder(), password));
            connect(&restore, &QBackupRestoreObject::emitRestoreProgress, this,
                    [&] { copyMade = copyMade || !QDir(lastDecryptFolder()).isEmpty(); });
            QVERIFY(spies.decryptFailed.wait(EventWait::kDeadlineMs));
        } else if (road == QLatin1String("stopped decrypting")) {
            QVERIFY(restore.startRestore(target(), m_encrypted, Wat_Ui::WhatsApp, newDecryptFolder(), password));
            // Right after the start the decryption is still running; only the folder's existence
            // is checked here.
            copyMade = QFileInfo::exists(lastDecryptFolder());
            restore.stopRestore();
        } else {
            QVERIFY(startHeldRestore(restore, spies, m_encrypted, password, 9910));
            // At 9910 the decryption is complete, so the decrypt folder must already hold the
            // copy.
            copyMade = !QDir(lastDecryptFolder()).isEmpty();
            if (road == QLatin1String("stopped"))
                restore.stopRestore();
            QVERIFY(devt_sim_release_hold(kTarget));
        }
        // Skipped for the refused road, whose end was already awaited through decryptFailed.
        if (event >= 0)
            QVERIFY(waitForEvent(spies, event));
        // Proves a copy existed on this road, so the removal checked next is not trivially true.
        QVERIFY(copyMade);
        QVERIFY(!QFileInfo::exists(lastDecryptFolder()));
    }

    // An encrypted backup decrypted onto a full disk: the computer lacks room,
    // the backup is not damaged, and the device keeps its chats.
    void aFullDiskUnderTheDecryptedCopyIsNoRoom()
    {
        // An empty folder means SmallDisk could not mount its disk in initMain, so this test is
        // skipped.
        if (SmallDisk::folder().isEmpty())
            QSKIP(SmallDisk::kUnavailable);
        QBackupRestoreObject restore;
        Spies spies(restore);
        const QString folder = SmallDisk::folder() + QStringLiteral("/decrypt");
        QVERIFY(restore.startRestore(target(), m_encrypted, Wat_Ui::WhatsApp, folder, QString::fromUtf8(kPassword)));
        QVERIFY(spies.decryptFailed.wait(EventWait::kDeadlineMs));
        // fullFolder names the decrypt folder that ran out of room, and backupDamaged stays false
        // because the backup itself is intact.
        QCOMPARE(restore.fullFolder(), folder);
        QVERIFY(!restore.backupDamaged());
        QCOMPARE(readFile(deviceChatStore()), kOldChats);
        // Whatever the failed decryption wrote there must be gone, whether or not the folder
        // itself remains.
        QVERIFY(!QFileInfo::exists(folder) || QDir(folder).isEmpty());
    }

    // Three ways the decrypt folder can fail to be created; only the first needs the full small
    // disk.
    void aDecryptFolderThatCannotBeMadeSaysWhy_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("its disk full") << "disk full";
        QTest::newRow("a file in its place") << "file";
        QTest::newRow("a link in its place") << "link";
    }

    // The decrypted copy's folder cannot even be made: only a full disk is
    // named a lack of room, and nothing starts either way.
    void aDecryptFolderThatCannotBeMadeSaysWhy()
    {
        QFETCH(QString, cause);
        // Only the disk-full row depends on the small disk, so the other rows still run without
        // it.
        if (cause == QLatin1String("disk full") && SmallDisk::fullFolder().isEmpty())
            QSKIP(SmallDisk::kUnavailable);
        // Each cause gets its own parent folder under m_dir, so rows cannot block each other.
        const QString parent = m_dir.filePath(QStringLiteral("blocked-") + cause);
        QVERIFY(QDir().mkpath(parent));
        QString folder = parent + QStringLiteral("/decrypt");
        // The disk-full row moves the folder onto the full disk; the file row puts a plain file at
        // the path; the link row puts a symbolic link to the parent there.
        if (cause == QLatin1String("disk full"))
            folder = SmallDisk::fullFolder() + QStringLiteral("/decrypt");
        else if (cause == QLatin1String("file"))
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
        else
            QVERIFY(QFile::link(parent, folder));
        QBackupRestoreObject restore;
        Spies spies(restore);
        // startRestore returns false at once in every row; fullFolder is set only for the full
        // disk and is empty otherwise.
        QVERIFY(!restore.startRestore(target(), m_encrypted, Wat_Ui::WhatsApp, folder, QString::fromUtf8(kPassword)));
        QCOMPARE(restore.fullFolder(), cause == QLatin1String("disk full") ? folder : QString());
        QVERIFY(!restore.backupDamaged());
        // Delivers any queued emission so the zero count also covers signals sent late.
        QCoreApplication::processEvents();
        QCOMPARE(spies.events.count() + spies.decryptFailed.count(), 0);
        QCOMPARE(readFile(deviceChatStore()), kOldChats);
    }

    // A copy a preview decrypted before stays for the preview that shows it.
    void aCopyDecryptedBeforeStays()
    {
        // A preview decrypts into the folder first, and its finish signal carries true on success.
        QBackupDecryptObject preview;
        QSignalSpy decrypted(&preview, &QBackupDecryptObject::emitDecryptFinish);
        const QString folder = newDecryptFolder();
        QVERIFY(preview.startDecrypt(m_encrypted, folder, QString::fromUtf8(kPassword), 0x8000));
        QVERIFY(decrypted.wait(EventWait::kDeadlineMs));
        QVERIFY(decrypted.first().at(0).toBool());
        QBackupRestoreObject restore;
        Spies spies(restore);
        // The restore is given the same folder the preview already filled.
        QVERIFY(restore.startRestore(target(), m_encrypted, Wat_Ui::WhatsApp, folder, QString::fromUtf8(kPassword)));
        QVERIFY(waitForEvent(spies, TK_ENGINE::RestoreFinished));
        // The folder still holds the preview's copy after the restore finished.
        QVERIFY(!QDir(folder).isEmpty());
        // The test discards the preview's copy itself once the restore is done with it.
        QBackupDecryptObject::discard(folder);
    }

    // The first run is held at 9900 and its emissions are cleared, so the spies show only what
    // follows the second start.
    void aRestoreStartedAgainReportsOnlyTheSecondRun()
    {
        QBackupRestoreObject restore;
        Spies spies(restore);
        QVERIFY(startHeldRestore(restore, spies, m_plain, QString(), 9900));
        spies.progress.clear();
        spies.events.clear();
        // The held run is interrupted and waited for; the hold was used up by it.
        QVERIFY(restore.startRestore(target(), m_plain, Wat_Ui::WhatsApp, newDecryptFolder(), QString()));
        QVERIFY(waitForEvent(spies, TK_ENGINE::RestoreFinished));
        // Flushes queued emissions so a late one from either run would appear in the comparison
        // below.
        QCoreApplication::sendPostedEvents();
        // Exactly the four events of one full run in order, with the library's raw transfer code
        // between the engine's own; no RestoreEnded from the interrupted run may appear.
        QCOMPARE(valuesOf(spies.events), (QList<int>{int(TK_ENGINE::RestoreChecking), DEVT_EVENT_TRANSFERRING,
                                                     int(TK_ENGINE::RestoreWriting), int(TK_ENGINE::RestoreFinished)}));
        QCOMPARE(valuesOf(spies.progress).last(), 10000);
        QCOMPARE(readFile(deviceChatStore()),
                 BackupFolderFixture::chatStore(m_plain, QLatin1String(BackupFolderFixture::kWhatsAppDomain)));
    }
};

// Runs the tests without a GUI application and calls initMain before the application object
// exists.
QTEST_GUILESS_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
