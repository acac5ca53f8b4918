/*
 * Builds a fresh lab for each test with one iPhone holding two WhatsApp chats, then drives the
 * library's backup task against it through simulator switches for passwords, interrupts, transfer
 * faults, unplugging, disk refusals, locking and refused starts. init creates the lab, the output
 * folder, the device and the task in that order, and cleanup releases the task before dropping the
 * lab and folder. TaskProbe collects the events, progress and failure error from the callbacks.
 * Each test starts a backup, waits for its end, and checks the event sequence, the error and what
 * the output folder holds. chatNamesOfBackup and the chat parser read the result back.
 */
#include <QSignalSpy>
#include <cerrno>
#include <QTemporaryDir>
#include <QtTest>

#include "DeviceProbes.h"
#include "TestLab.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"
#include "ravel_device.h"
#include "ravel_device_sim.h"

namespace {

// The single lab phone's UDID, which also names its backup folder under m_out.
const char* const kUdid = "00008101-000A1B2C3D4E5F60";

// What a folder holds that looks like a backup: any folder with a Manifest.plist.
QStringList completeLookingBackups(const QString& folder)
{
    QStringList found;
    // Searches subfolders and hidden files, and lists each Manifest.plist's folder. A second
    // backup, or a leftover folder with a manifest, adds an entry, and the single-entry
    // comparisons catch it.
    QDirIterator it(folder, {QStringLiteral("Manifest.plist")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QFileInfo(it.next()).path();
    return found;
}

} // namespace

class TestDeviceBackup : public QObject
{
    Q_OBJECT

private:
    // Both are unique_ptrs so that init and cleanup give each test its own lab and output folder,
    // removed on reset.
    std::unique_ptr<TestLab> m_lab;
    std::unique_ptr<QTemporaryDir> m_out;
    // m_device comes from the announcement. m_task is created in init and released in cleanup.
    devt_device_private* m_device = nullptr;
    devt_backup_private* m_task = nullptr;

    QString backupFolder() const { return QDir(m_out->path()).filePath(QString::fromLatin1(kUdid)); }

    // Defaults to WhatsApp only with DEVT_BACKUP_KEEP_PASSWORD. The result tells only whether the
    // start was accepted, which refusedStarts relies on; the outcome comes later through the
    // callbacks.
    bool startBackup(TaskProbe& probe, int apps = DEVT_APP_WHATSAPP, int options = DEVT_BACKUP_KEEP_PASSWORD)
    {
        return devt_backup_start_backup(m_task, m_out->path().toUtf8().constData(), options, apps,
                                        &TaskProbe::progressCallback, &TaskProbe::eventCallback, &probe);
    }

    // The chat names of the WhatsApp store of a backup, read with the chat-data library.
    QStringList chatNamesOfBackup(const QString& password = QString())
    {
        ravel::BackupReader reader;
        // Failures come back as single marker entries, so a failed QCOMPARE shows the reason
        // rather than a bare mismatch.
        if (!reader.open(backupFolder().toStdString(), password.toStdString()))
            return {QStringLiteral("<unreadable: %1>").arg(QString::fromStdString(reader.errorText()))};
        for (const ravel::BackupEntry& entry : reader.entries(TestLab::kWhatsAppGroup.toStdString())) {
            if (entry.relativePath != "ChatStorage.sqlite")
                continue;
            // chatNamesIn reads a file path, so the store is extracted into m_out first. Only the
            // first ChatStorage.sqlite entry of the chat domain is read.
            const QString copy = QDir(m_out->path()).filePath(QStringLiteral("ChatStorage-copy.sqlite"));
            if (!reader.extract(entry, copy.toStdString()))
                return {QStringLiteral("<not extracted>")};
            return TestLab::chatNamesIn(copy);
        }
        return {QStringLiteral("<no chat store>")};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestLab::startLibrary());
    }

    void init()
    {
        m_lab = std::make_unique<TestLab>();
        m_out = std::make_unique<QTemporaryDir>();
        QVERIFY(m_lab->addDevice(QStringLiteral("phone"), TestLab::iphone(QString::fromLatin1(kUdid))));
        QVERIFY(m_lab->addChats(QStringLiteral("phone"), TestLab::kWhatsAppGroup,
                                {QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind")}));
        // announced(1) waits for one announcement. Any other UDID yields null, and then the
        // QVERIFY on the task below is what catches it.
        m_device = MonitorProbe::announced(1).value(QString::fromLatin1(kUdid));
        m_task = devt_backup_new(m_device);
        QVERIFY(m_task);
    }

    void cleanup()
    {
        // The task goes before the lab and folders it works on.
        devt_backup_release(m_task);
        m_task = nullptr;
        m_lab.reset();
        m_out.reset();
    }

    void plainBackupHoldsTheDevicesChats()
    {
        TaskProbe probe;
        QVERIFY(startBackup(probe));
        QVERIFY(probe.waitForEnd());
        // A plain backup asks for no password: exactly TRANSFERRING then FINISHED, with callbacks
        // off the test's thread.
        QCOMPARE(probe.events(), (QList<int>{DEVT_EVENT_TRANSFERRING, DEVT_EVENT_FINISHED}));
        QVERIFY(!probe.calledOnOwnThread());
        const QList<int> progress = probe.progress();
        // Progress never goes back and ends at exactly DEVT_PROGRESS_MAX.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(progress.last(), DEVT_PROGRESS_MAX);

        QCOMPARE(completeLookingBackups(m_out->path()), QStringList{backupFolder()});
        QCOMPARE(TestLab::parsedChatNames(backupFolder(), DEVDATA_CATEGORY_WHATSAPP),
                 (QStringList{QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind")}));
        ravel::BackupReader reader;
        // Without a password the backup opens, is not encrypted, and carries the phone's UDID and
        // the app's own domain.
        QVERIFY(reader.open(backupFolder().toStdString()));
        QVERIFY(!reader.isEncrypted());
        QCOMPARE(reader.device().udid, std::string(kUdid));
        const std::vector<std::string> domains = reader.domains();
        QVERIFY(std::find(domains.begin(), domains.end(), TestLab::kWhatsAppApp.toStdString()) != domains.end());

        // A second backup into the same folder replaces the first.
        TaskProbe again;
        QVERIFY(startBackup(again));
        QVERIFY(again.waitForEnd());
        QCOMPARE(again.lastEvent(), int(DEVT_EVENT_FINISHED));
        QCOMPARE(completeLookingBackups(m_out->path()), QStringList{backupFolder()});
    }

    void encryptedBackupIsReadableOnlyWithItsPassword()
    {
        QVERIFY(devt_sim_set_backup_password(kUdid, "lantern-42"));
        TaskProbe probe;
        probe.setPassword("lantern-42");
        QVERIFY(startBackup(probe));
        QVERIFY(probe.waitForEnd());
        // The probe answers the request with the right password, so NEED_PASSWORD is followed by
        // TRANSFERRING and FINISHED.
        QCOMPARE(probe.events(), (QList<int>{DEVT_EVENT_NEED_PASSWORD, DEVT_EVENT_TRANSFERRING, DEVT_EVENT_FINISHED}));

        ravel::BackupReader withoutPassword;
        QVERIFY(!withoutPassword.open(backupFolder().toStdString()));
        QVERIFY(withoutPassword.isEncrypted());
        ravel::BackupReader wrongPassword;
        // A password that differs only in its last character does not open the backup, while the
        // right one below yields both chats.
        QVERIFY(!wrongPassword.open(backupFolder().toStdString(), "lantern-43"));
        QCOMPARE(chatNamesOfBackup(QStringLiteral("lantern-42")),
                 (QStringList{QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind")}));
    }

    // Each wrong password is told and asked for again; the last attempt's ends the backup.
    void wrongPasswordsEndTheBackupAfterTheLastAttempt()
    {
        QVERIFY(devt_sim_set_backup_password(kUdid, "lantern-42"));
        TaskProbe probe;
        probe.setPassword("lantern");
        QVERIFY(startBackup(probe));
        QVERIFY(probe.waitForEnd());
        QList<int> expected;
        // Each attempt adds a NEED_PASSWORD and WRONG_PASSWORD pair. If
        // DEVT_BACKUP_PASSWORD_ATTEMPTS were 3, that would be six events, followed by FAILED.
        for (int attempt = 0; attempt < DEVT_BACKUP_PASSWORD_ATTEMPTS; ++attempt)
            expected << DEVT_EVENT_NEED_PASSWORD << DEVT_EVENT_WRONG_PASSWORD;
        QCOMPARE(probe.events(), expected << DEVT_EVENT_FAILED);
        QCOMPARE(probe.failureError(), DEVT_ERR_WRONG_PASSWORD);
        // A failed backup leaves the output folder empty, hidden entries included.
        QVERIFY(QDir(m_out->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void interruptWhileWaitingForThePassword()
    {
        QVERIFY(devt_sim_set_backup_password(kUdid, "lantern-42"));
        TaskProbe probe; // gives no password: the request ends as the caller's stop does
        QVERIFY(startBackup(probe));
        // The interrupt comes right after the start, while the task waits for the password. It
        // ends as STOPPED, with no backup-looking folder.
        QVERIFY(devt_backup_interrupt_tast(m_task, 0));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_STOPPED));
        QVERIFY(completeLookingBackups(m_out->path()).isEmpty());
    }

    void interruptMidBackupLeavesNoBackup()
    {
        TaskProbe probe;
        // The interrupt arrives while the probe holds the backup partway, so progress stays below
        // DEVT_PROGRESS_MAX and m_out stays empty.
        QVERIFY(probe.startHeldAt(kUdid, 50, [&] { return startBackup(probe); }));
        QVERIFY(devt_backup_interrupt_tast(m_task, 0));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_STOPPED));
        QVERIFY(probe.progress().last() < DEVT_PROGRESS_MAX);
        QVERIFY(QDir(m_out->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void faultsMidBackupFailWithoutABackup_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::addColumn<int>("error");
        // An injected transfer failure reports DEVT_ERR_TRANSFER, and pulling the phone out while
        // held reports DEVT_ERR_NOT_CONNECTED.
        QTest::newRow("broken connection") << false << int(DEVT_ERR_TRANSFER);
        QTest::newRow("device pulled out") << true << int(DEVT_ERR_NOT_CONNECTED);
    }

    void faultsMidBackupFailWithoutABackup()
    {
        QFETCH(bool, unplug);
        QFETCH(int, error);
        TaskProbe probe;
        if (unplug) {
            QVERIFY(probe.startHeldAt(kUdid, 40, [&] { return startBackup(probe); }));
            QVERIFY(devt_sim_unplug(kUdid));
        } else {
            // The fault is armed before the start, so the running backup meets it.
            QVERIFY(devt_sim_fail_at(kUdid, 40));
            QVERIFY(startBackup(probe));
        }
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FAILED));
        QCOMPARE(probe.failureError(), error);
        QVERIFY(QDir(m_out->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void aDiskThatRefusesWritesEndsTheBackup_data()
    {
        QTest::addColumn<qint64>("afterBytes");
        QTest::addColumn<int>("systemError");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("error");
        // afterBytes is how much the disk takes before refusing with systemError. ENOSPC and
        // EDQUOT map to DEVT_ERR_NO_SPACE, and EIO and EROFS to DEVT_ERR_IO. 1 << 30 is 1 GiB,
        // which the row expects to be enough for the backup to finish.
        QTest::newRow("full from the start") << qint64(0) << ENOSPC << false << int(DEVT_EVENT_FAILED)
                                             << int(DEVT_ERR_NO_SPACE);
        // Mid-file: the part of a write that fits is written, the rest refused.
        QTest::newRow("full part-way") << qint64(5001) << ENOSPC << false << int(DEVT_EVENT_FAILED)
                                       << int(DEVT_ERR_NO_SPACE);
        QTest::newRow("full part-way, encrypted") << qint64(5001) << ENOSPC << true << int(DEVT_EVENT_FAILED)
                                                  << int(DEVT_ERR_NO_SPACE);
        QTest::newRow("quota used up") << qint64(5001) << EDQUOT << false << int(DEVT_EVENT_FAILED)
                                       << int(DEVT_ERR_NO_SPACE);
        QTest::newRow("broken disk") << qint64(5001) << EIO << false << int(DEVT_EVENT_FAILED) << int(DEVT_ERR_IO);
        QTest::newRow("read-only disk") << qint64(0) << EROFS << false << int(DEVT_EVENT_FAILED) << int(DEVT_ERR_IO);
        QTest::newRow("room enough") << (qint64(1) << 30) << ENOSPC << false << int(DEVT_EVENT_FINISHED)
                                     << int(DEVT_ERR_NONE);
    }

    // A full disk has its own error; any other write failure stays a general one.
    void aDiskThatRefusesWritesEndsTheBackup()
    {
        QFETCH(qint64, afterBytes);
        QFETCH(int, systemError);
        QFETCH(bool, encrypted);
        QFETCH(int, event);
        QFETCH(int, error);
        TaskProbe probe;
        if (encrypted) {
            QVERIFY(devt_sim_set_backup_password(kUdid, "lantern-42"));
            probe.setPassword("lantern-42");
        }
        // The refusal is armed before the start.
        QVERIFY(devt_sim_refuse_disk_writes(kUdid, afterBytes, systemError));
        QVERIFY(startBackup(probe));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), event);
        // A finishing row checks for its single backup and stops, with no second run.
        if (event == DEVT_EVENT_FINISHED) {
            QCOMPARE(completeLookingBackups(m_out->path()), QStringList{backupFolder()});
            return;
        }
        QCOMPARE(probe.failureError(), error);
        QVERIFY(QDir(m_out->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

        // The refusal was the next backup's only: with room again, the backup is made.
        TaskProbe again;
        // The second run meets the same device settings, so the encrypted row needs the password
        // again.
        again.setPassword("lantern-42");
        QVERIFY(startBackup(again));
        QVERIFY(again.waitForEnd());
        QCOMPARE(again.lastEvent(), int(DEVT_EVENT_FINISHED));
        QCOMPARE(completeLookingBackups(m_out->path()), QStringList{backupFolder()});
    }

    void aDiskRefusalNeedsAReasonAndCanBeCleared()
    {
        // A refusal with reason 0 is rejected with DEVT_ERR_INVALID_ARGUMENT, and an unknown UDID
        // is refused. Then -1 with 0 clears the refusal just set, so the backup finishes.
        QVERIFY(!devt_sim_refuse_disk_writes(kUdid, 0, 0));
        QCOMPARE(devt_get_last_error(), DEVT_ERR_INVALID_ARGUMENT);
        QVERIFY(!devt_sim_refuse_disk_writes("no-such-device", 0, ENOSPC));
        QVERIFY(devt_sim_refuse_disk_writes(kUdid, 0, ENOSPC));
        QVERIFY(devt_sim_refuse_disk_writes(kUdid, -1, 0));
        TaskProbe probe;
        QVERIFY(startBackup(probe));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
    }

    void lockDuringBackupWaitsForUnlock()
    {
        // The lock comes partway, and the probe unlocks when asked. The events show the wait and
        // the unlock, and the chats still arrive whole.
        QVERIFY(devt_sim_lock_at(kUdid, 30));
        TaskProbe probe;
        probe.unlockOnRequest(kUdid);
        QVERIFY(startBackup(probe));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.events(), (QList<int>{DEVT_EVENT_TRANSFERRING, DEVT_EVENT_WAIT_UNLOCK, DEVT_EVENT_UNLOCKED,
                                             DEVT_EVENT_FINISHED}));
        QCOMPARE(chatNamesOfBackup(), (QStringList{QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind")}));
    }

    void refusedStarts_data()
    {
        QTest::addColumn<int>("apps");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("error");
        // The lab phone has only WhatsApp installed, so asking for LINE, or for WhatsApp together
        // with Business, refuses the whole start.
        QTest::newRow("app not installed") << int(DEVT_APP_LINE) << true << int(DEVT_ERR_APP_NOT_INSTALLED);
        QTest::newRow("one of two apps not installed")
            << int(DEVT_APP_WHATSAPP | DEVT_APP_WHATSAPP_BUSINESS) << true << int(DEVT_ERR_APP_NOT_INSTALLED);
        QTest::newRow("computer not trusted") << int(DEVT_APP_WHATSAPP) << false << int(DEVT_ERR_NOT_TRUSTED);
    }

    void refusedStarts()
    {
        QFETCH(int, apps);
        QFETCH(bool, trusted);
        QFETCH(int, error);
        // Trust is set on each row, so only the last row runs untrusted. The refusal comes from
        // the start call itself, with the error in devt_get_last_error.
        QVERIFY(devt_sim_set_trusted(kUdid, trusted));
        TaskProbe probe;
        QVERIFY(!startBackup(probe, apps));
        QCOMPARE(devt_get_last_error(), error);
    }

    void everyInstalledAppWhenNoneIsNamed()
    {
        TaskProbe probe;
        // An app mask of 0 backs up every installed app; here that is WhatsApp alone, with its two
        // chats.
        QVERIFY(startBackup(probe, 0));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
        QCOMPARE(chatNamesOfBackup(), (QStringList{QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind")}));
    }
};

QTEST_GUILESS_MAIN(TestDeviceBackup)
#include "tst_devicebackup.moc"
