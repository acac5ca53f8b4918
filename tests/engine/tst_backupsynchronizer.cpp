/*
 * Tests QBackupSynchronizerObject backing up a simulated phone's chat data into a folder: the app
 * mask it passes to the library, its retry when one of the two paired apps is missing, the
 * password handshake for encrypted backups, user stops versus failures, disk errors, and callbacks
 * called without a context. init gives each test a fresh SimulatedDeviceLab, and cleanup releases
 * the device before that lab. plugPhone adds a phone, writes a two-message chat for each of two
 * categories, rescans and wraps the handle in QTKDeviceInfo. BackupPage records signals as a page
 * would; results are checked through the lab log, by parsing the output folder or by reading the
 * encrypted backup.
 */
#include "BackupFolderFixture.h"
#include "ChatDataSnapshot.h"
#include "EventWait.h"
#include "LabChatStore.h"
#include "QBackupSynchronizerObject.h"
#include "QEngineDefine.h"
#include "QTKDeviceInfo.h"
#include "SimulatedDeviceLab.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"
#include "ravel_device_sim.h"

#include <QJsonArray>
#include <cerrno>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

using ravel::fixtures::LabChatStore;

// Domain folder of the chat store; chatStorePath and readEncryptedBackup both use it.
const char* const kWhatsAppDomain = BackupFolderFixture::kWhatsAppDomain;
// Password plugEncryptedPhone sets on the phone; it is the right answer in every password test.
const char* const kPassword = "s3cret";

// A page as the flows wire it: events and progress arrive on the GUI thread.
class BackupPage : public QObject
{
    Q_OBJECT

public:
    // Default connections queue a signal emitted on another thread to the page's thread, so
    // receivedElsewhere records only deliveries that happen off that thread.
    explicit BackupPage(QBackupSynchronizerObject* worker)
    {
        connect(worker, &QBackupSynchronizerObject::emitSynchronizerEvent, this, &BackupPage::onSynchronizerEvent);
        connect(worker, &QBackupSynchronizerObject::emitSynchronizerProgress, this,
                &BackupPage::onSynchronizerProgress);
    }

    // Event codes in arrival order; tests compare whole lists, so an extra or missing event fails.
    QList<int> events;
    // Progress values in arrival order, checked for being sorted and for their last value.
    QList<int> progress;
    bool receivedElsewhere = false;

    // True once any of the four terminal events arrived; WAIT_FOR loops on it to know a run is
    // over.
    bool ended() const
    {
        return events.contains(TK_ENGINE::BackupFinished) || events.contains(TK_ENGINE::BackupEnded)
            || events.contains(TK_ENGINE::BackupFailed) || events.contains(TK_ENGINE::BackupDiskFull);
    }

public slots:
    void onSynchronizerEvent(int code)
    {
        // |= keeps the flag set once any delivery arrived on another thread.
        receivedElsewhere |= QThread::currentThread() != thread();
        events << code;
    }

    void onSynchronizerProgress(int value)
    {
        receivedElsewhere |= QThread::currentThread() != thread();
        progress << value;
    }
};

// The chats of a plain backup as the chat-data library parses them: "<partner>: <messages>"
// per chat and category.
QMap<devdata_data_category_t, QStringList> parseChats(const QString& backup)
{
    // Maps each category to "name: count" strings; a chat with two messages named X gives "X: 2"
    // under its category.
    QMap<devdata_data_category_t, QStringList> chats;
    // Both categories are requested, so a backup that also carries the second category shows it.
    const devdata_data_category_t apps = DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS;
    for (const SnapshotResult& result : ChatDataSnapshot::parse(backup.toStdString(), apps).results) {
        for (const SnapshotChat& chat : result.chats)
            chats[result.category] << QStringLiteral("%1: %2").arg(QString::fromStdString(chat.name))
                                          .arg(chat.messages.size());
    }
    return chats;
}

// Opens a backup the device library wrote and reads its WhatsApp chat store.
bool readEncryptedBackup(const QString& folder, const QString& password, QByteArray& chatStorage)
{
    // Succeeds only when the password-less reader's open returns zero, the reader reports the
    // backup as encrypted, and the store read with the password is non-empty.
    ravel::BackupReader withoutPassword;
    chatStorage = BackupFolderFixture::chatStore(folder, kWhatsAppDomain, password);
    return !withoutPassword.open(folder.toStdString()) && withoutPassword.isEncrypted() && !chatStorage.isEmpty();
}

} // namespace

class TestBackupSynchronizer : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init and destroyed in cleanup, so no device or log line carries over between
    // tests.
    std::unique_ptr<SimulatedDeviceLab> m_lab;
    // Wraps a handle issued by m_lab; cleanup resets it first.
    std::unique_ptr<QTKDeviceInfo> m_device;
    // Backup output folder inside the lab folder; each backup is expected at <m_output>/<udid>.
    QString m_output;

    // An iPhone with WhatsApp and WhatsApp Business data; installed lists every app there.
    void plugPhone(const QString& udid, const QJsonArray& installed = {})
    {
        // Default phone facts, with installedApps replaced only when a list is given.
        QJsonObject facts = SimulatedDeviceLab::iPhone(udid, "0x1234");
        if (!installed.isEmpty())
            facts.insert("installedApps", installed);
        QVERIFY(m_lab->addDevice(facts));
        const ravel::fixtures::LabDevice device(m_lab->labFolder(), udid);
        QVERIFY(LabChatStore::writeTwoMessageChat(device, DEVDATA_CATEGORY_WHATSAPP, "Anna"));
        QVERIFY(LabChatStore::writeTwoMessageChat(device, DEVDATA_CATEGORY_WHATSAPP_BUSINESS, "Bakery"));
        // Rescans after both chat stores are written, then the handle is wrapped; deviceObject
        // must be non-null.
        QVERIFY(devt_sim_rescan());
        m_device.reset(new QTKDeviceInfo(m_lab->handle(udid)));
        QVERIFY(m_device->deviceObject());
    }

    // An iPhone as plugPhone makes it whose backups are encrypted with kPassword.
    void plugEncryptedPhone(const QString& udid)
    {
        // Same phone as plugPhone with default apps, plus a backup password, so each backup stops
        // to ask for it.
        plugPhone(udid);
        QVERIFY(devt_sim_set_backup_password(qPrintable(udid), kPassword));
    }

    // Starts a WhatsApp backup and waits for its first event.
    bool startUntil(QBackupSynchronizerObject& worker, BackupPage& page, int firstEvent)
    {
        // True only when the first event is the only one so far, since the list must equal
        // {firstEvent}.
        return worker.startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp)
            && EVENTUALLY(page.events == QList<int>{firstEvent});
    }

    QString chatStorePath(const QString& udid, const char* domain) const
    {
        return QStringLiteral("%1/%2/ChatStorage.sqlite").arg(m_lab->deviceFolder(udid), domain);
    }

    // Empty when the store cannot be opened, so a comparison against a backup's store fails.
    QByteArray chatStoreOnDevice(const QString& udid) const
    {
        QFile file(chatStorePath(udid, kWhatsAppDomain));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // One id per app flag bit, so a mask for any combination finds its apps installed.
    static QJsonArray everyApp()
    {
        return {"net.whatsapp.WhatsApp", "net.whatsapp.WhatsAppSMB", "com.kik.chat", "jp.naver.line", "com.viber"};
    }

    QString paramsLine(int mask) const
    {
        // The parameter log line; mask is the app bitmask sent to the library, and Decrypt[1]
        // appears in every expected line.
        return QStringLiteral("[UI] startBackup Params: Outpath[%1], Decrypt[1], app[%2].").arg(m_output).arg(mask);
    }

private slots:
    void init()
    {
        m_lab.reset(new SimulatedDeviceLab);
        // Output lies under the lab folder, so it goes away with the lab.
        m_output = m_lab->folder() + "/backups";
    }

    void cleanup()
    {
        // The device goes first because it wraps a handle the lab issued.
        m_device.reset();
        m_lab.reset();
    }

    void backsUpIntoAFolderThatTheChatDataLibraryReads()
    {
        plugPhone("SYNC-PLAIN");
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        // A trailing double slash on the output path still puts the backup at m_output/SYNC-PLAIN,
        // as parseChats reads it.
        QVERIFY(worker.startBackup(m_device.get(), m_output + "//", Wat_Ui::WhatsApp));
        WAIT_FOR(page.ended());

        QCOMPARE(page.events.last(), int(TK_ENGINE::BackupFinished));
        QVERIFY(!page.events.contains(TK_ENGINE::BackupNeedPassword));
        QVERIFY(!worker.isStopped());
        QVERIFY(!page.progress.isEmpty());
        QCOMPARE(page.progress.last(), TK_ENGINE::kLibraryProgressMax);
        // Progress must rise monotonically and end at the library's maximum, all delivered on the
        // page's thread.
        QVERIFY(std::is_sorted(page.progress.begin(), page.progress.end()));
        QVERIFY(!page.receivedElsewhere);
        // The success code 0 is logged exactly once.
        QCOMPARE(m_lab->logCount("[UI] QBackupSynchronizerObject Event Code: 0"), 1);

        // A WhatsApp backup carries WhatsApp Business too.
        const auto chats = parseChats(m_output + "/SYNC-PLAIN");
        QCOMPARE(chats.value(DEVDATA_CATEGORY_WHATSAPP), QStringList{"Anna: 2"});
        QCOMPARE(chats.value(DEVDATA_CATEGORY_WHATSAPP_BUSINESS), QStringList{"Bakery: 2"});
    }

    void asksTheLibraryForTheAppsOfTheFlags_data()
    {
        // Maps flags to the mask sent: 1 or 2 alone both give 3, so either paired app asks for
        // both; 5 (1|4) gives 7; 24 passes unchanged; 0 and -1 give 0, meaning every app.
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("mask");
        QTest::newRow("WhatsApp") << 1 << 3;
        QTest::newRow("WhatsApp Business") << 2 << 3;
        QTest::newRow("Kik") << 4 << 4;
        QTest::newRow("WhatsApp and Kik") << 5 << 7;
        QTest::newRow("LINE and Viber") << 24 << 24;
        QTest::newRow("none: every app") << 0 << 0;
        QTest::newRow("every bit: every app") << -1 << 0;
    }

    void asksTheLibraryForTheAppsOfTheFlags()
    {
        QFETCH(int, flags);
        QFETCH(int, mask);
        // Every app installed, so each mask starts and the run finishes.
        plugPhone("SYNC-MASK", everyApp());
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::RecoveryAppTypes(flags)));
        WAIT_FOR(page.ended());
        QCOMPARE(page.events.last(), int(TK_ENGINE::BackupFinished));
        QCOMPARE(m_lab->logCount(paramsLine(mask)), 1);
    }

    void retriesOnlyASingleWhatsAppThatWasNotFound_data()
    {
        // The phone has only the second paired app: flags 2 retries with 2 and starts, flags 1
        // retries with 1 and fails, and flags 3 is not retried.
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("retried");
        QTest::newRow("WhatsApp Business: started alone") << 2 << true << true;
        QTest::newRow("WhatsApp: missing as well") << 1 << false << true;
        QTest::newRow("both: no retry") << 3 << false << false;
    }

    void retriesOnlyASingleWhatsAppThatWasNotFound()
    {
        QFETCH(int, flags);
        QFETCH(bool, started);
        QFETCH(bool, retried);
        plugPhone("SYNC-RETRY", {"net.whatsapp.WhatsAppSMB"});
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QCOMPARE(worker.startBackup(m_device.get(), m_output, Wat_Ui::RecoveryAppTypes(flags)), started);

        // The first attempt always goes out with mask 3, whichever of the paired apps was asked
        // for.
        QCOMPARE(m_lab->logCount(paramsLine(3)), 1);
        QCOMPARE(m_lab->logCount("[UI] WhatsApp or WhatsApp Business not found, restart."), retried ? 1 : 0);
        if (retried)
            QCOMPARE(m_lab->logCount(paramsLine(flags)), 1);
        const QString failed = QStringLiteral("[UI] startBackup Failed: %1").arg(DEVT_ERR_APP_NOT_INSTALLED);
        // The failure line is logged once, only when no attempt started.
        QCOMPARE(m_lab->logCount(failed), started ? 0 : 1);
        if (started) {
            WAIT_FOR(page.ended());
            QCOMPARE(page.events.last(), int(TK_ENGINE::BackupFinished));
            const auto chats = parseChats(m_output + "/SYNC-RETRY");
            // Only the installed app's category appears in the backup.
            QCOMPARE(chats.keys(), QList<devdata_data_category_t>{DEVDATA_CATEGORY_WHATSAPP_BUSINESS});
        }
    }

    void refusesAMissingDeviceOrFolder()
    {
        plugPhone("SYNC-REFUSE");
        QBackupSynchronizerObject worker;
        QVERIFY(!worker.startBackup(nullptr, m_output, Wat_Ui::WhatsApp));
        QVERIFY(!worker.startBackup(m_device.get(), QString(), Wat_Ui::WhatsApp));
        // Both refusals happen before any startBackup log line, and the worker stays stopped.
        QVERIFY(m_lab->logMessages().filter("startBackup").isEmpty());
        QVERIFY(worker.isStopped());
    }

    void thePasswordRequestWaitsForSetPassword()
    {
        plugEncryptedPhone("SYNC-ASK");
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(startUntil(worker, page, TK_ENGINE::BackupNeedPassword));
        // Processing events shows no further event arrives before a password is given.
        QCoreApplication::processEvents();
        QCOMPARE(page.events, QList<int>{TK_ENGINE::BackupNeedPassword});

        worker.setPassword(kPassword);
        WAIT_FOR(page.ended());
        QCOMPARE(page.events, (QList<int>{TK_ENGINE::BackupNeedPassword, TK_ENGINE::BackupTransferring,
                                          TK_ENGINE::BackupFinished}));
        // Nothing keeps the password once the backup has ended.
        QVERIFY(worker.getPassword().isEmpty());

        QByteArray chatStorage;
        QVERIFY(readEncryptedBackup(m_output + "/SYNC-ASK", kPassword, chatStorage));
        QCOMPARE(chatStorage, chatStoreOnDevice("SYNC-ASK"));
    }

    void aPasswordSetBeforeTheRequestIsAnsweredAtOnce()
    {
        plugEncryptedPhone("SYNC-EARLY");
        // The phone is locked, so the first event is the wait for unlock rather than the password
        // request.
        QVERIFY(devt_sim_set_locked("SYNC-EARLY", true));
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(startUntil(worker, page, TK_ENGINE::BackupWaitUnlock));

        worker.setPassword(kPassword);
        // A password set before the request is kept, then answers the request at once with no
        // second ask.
        QCOMPARE(worker.getPassword(), QString(kPassword));
        QVERIFY(devt_sim_set_locked("SYNC-EARLY", false));
        WAIT_FOR(page.ended());
        QCOMPARE(page.events, (QList<int>{TK_ENGINE::BackupWaitUnlock, TK_ENGINE::BackupUnlocked,
                                          TK_ENGINE::BackupNeedPassword, TK_ENGINE::BackupTransferring,
                                          TK_ENGINE::BackupFinished}));
        QByteArray chatStorage;
        QVERIFY(readEncryptedBackup(m_output + "/SYNC-EARLY", kPassword, chatStorage));
    }

    void stopBackupEndsThePasswordWaitWithoutAPassword()
    {
        plugEncryptedPhone("SYNC-CANCEL");
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(startUntil(worker, page, TK_ENGINE::BackupNeedPassword));

        // Stopping while the password is awaited ends with BackupEnded and leaves no output
        // folder.
        worker.stopBackup();
        WAIT_FOR(page.ended());
        QCOMPARE(page.events, (QList<int>{TK_ENGINE::BackupNeedPassword, TK_ENGINE::BackupEnded}));
        QVERIFY(worker.isStopped());
        QVERIFY(!QFileInfo::exists(m_output + "/SYNC-CANCEL"));
    }

    // A wrong password is asked for again, without the one that failed; the right one then goes on.
    void aWrongPasswordIsAskedForAgain()
    {
        plugEncryptedPhone("SYNC-WRONG");
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        // Set before the start, this password does not spare the first request.
        worker.setPassword("stale");
        QVERIFY(startUntil(worker, page, TK_ENGINE::BackupNeedPassword));

        worker.setPassword("wrong");
        // Waits for exactly three events: request, rejection, request again.
        WAIT_FOR(page.events.size() == 3);
        QCOMPARE(page.events, (QList<int>{TK_ENGINE::BackupNeedPassword, TK_ENGINE::BackupWrongPassword,
                                          TK_ENGINE::BackupNeedPassword}));
        // The rejected password is cleared before the second request.
        QVERIFY(worker.getPassword().isEmpty());
        worker.setPassword(kPassword);
        WAIT_FOR(page.ended());
        QCOMPARE(page.events.mid(3), (QList<int>{TK_ENGINE::BackupTransferring, TK_ENGINE::BackupFinished}));
        QByteArray chatStorage;
        QVERIFY(readEncryptedBackup(m_output + "/SYNC-WRONG", kPassword, chatStorage));
    }

    void aUserStopIsToldApartFromAFailure_data()
    {
        QTest::addColumn<bool>("userStops");
        QTest::newRow("stopped by the user") << true;
        QTest::newRow("connection lost") << false;
    }

    void aUserStopIsToldApartFromAFailure()
    {
        QFETCH(bool, userStops);
        plugPhone("SYNC-HALF");
        // Hold at 50 for a user stop, fail at 50 for a lost connection.
        QVERIFY(userStops ? devt_sim_hold_at("SYNC-HALF", 50) : devt_sim_fail_at("SYNC-HALF", 50));
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        if (userStops) {
            // 5000 is 50 % on the 0..10000 progress scale, where the hold takes effect.
            WAIT_FOR(!page.progress.isEmpty() && page.progress.last() >= 5000);
            worker.stopBackup();
        }
        WAIT_FOR(page.ended());
        QCOMPARE(page.events.last(), int(userStops ? TK_ENGINE::BackupEnded : TK_ENGINE::BackupFailed));
        QVERIFY(!page.events.contains(TK_ENGINE::BackupFinished));
        // isStopped is true only after a user stop; neither ending leaves an output folder.
        QCOMPARE(worker.isStopped(), userStops);
        QVERIFY(!QFileInfo::exists(m_output + "/SYNC-HALF"));
    }

    void aFullDiskIsToldApartFromOtherWriteFailures_data()
    {
        QTest::addColumn<int>("systemError");
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("error");
        // ENOSPC must become BackupDiskFull with DEVT_ERR_NO_SPACE; EIO becomes BackupFailed with
        // DEVT_ERR_IO.
        QTest::newRow("disk full") << ENOSPC << int(TK_ENGINE::BackupDiskFull) << int(DEVT_ERR_NO_SPACE);
        QTest::newRow("disk broken") << EIO << int(TK_ENGINE::BackupFailed) << int(DEVT_ERR_IO);
    }

    void aFullDiskIsToldApartFromOtherWriteFailures()
    {
        QFETCH(int, systemError);
        QFETCH(int, event);
        QFETCH(int, error);
        plugPhone("SYNC-DISK");
        QVERIFY(devt_sim_refuse_disk_writes("SYNC-DISK", 3000, systemError));
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        WAIT_FOR(page.ended());
        QCOMPARE(page.events.last(), event);
        // Exactly one terminal failure event, whichever kind.
        QCOMPARE(page.events.count(TK_ENGINE::BackupFailed) + page.events.count(TK_ENGINE::BackupDiskFull), 1);
        QCOMPARE(m_lab->logCount(QStringLiteral("[UI] QBackupSynchronizerObject Event Failed, ErrorCode: %1").arg(error)),
                 1);
        QVERIFY(!QFileInfo::exists(m_output + "/SYNC-DISK"));

        // The run has ended for the worker too: the next start goes at once and succeeds.
        page.events.clear();
        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        WAIT_FOR(page.ended());
        QCOMPARE(page.events.last(), int(TK_ENGINE::BackupFinished));
        // The next start did not have to wait for the earlier run to end.
        QCOMPARE(m_lab->logCount("[UI] The interrupted backup did not end in time."), 0);
    }

    void aFinishAfterAStopIsReportedAsEnded()
    {
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        worker.stopBackup();
        // A finish reported after stopBackup returns false and reaches the page as BackupEnded.
        QVERIFY(!backupSynchronizerEventCb(TK_ENGINE::BackupFinished, &worker));
        WAIT_FOR_COMPARE(page.events, QList<int>{TK_ENGINE::BackupEnded});
    }

    void callbacksWithoutContextDoNothing()
    {
        // Without a context the event callback returns false and the progress callback returns
        // quietly.
        QVERIFY(!backupSynchronizerEventCb(TK_ENGINE::BackupNeedPassword, nullptr));
        backupSynchronizerProgressCb(100, 1, nullptr);
    }

    void aNewStartReplacesABackupWaitingForItsPassword()
    {
        plugEncryptedPhone("SYNC-AGAIN");
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(startUntil(worker, page, TK_ENGINE::BackupNeedPassword));

        // A second start while the first awaits its password gives a second request; one password
        // then finishes the run.
        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        WAIT_FOR_COMPARE(page.events, (QList<int>{TK_ENGINE::BackupNeedPassword, TK_ENGINE::BackupNeedPassword}));
        worker.setPassword(kPassword);
        WAIT_FOR(page.ended());
        QCOMPARE(page.events.mid(2), (QList<int>{TK_ENGINE::BackupTransferring, TK_ENGINE::BackupFinished}));
        QByteArray chatStorage;
        QVERIFY(readEncryptedBackup(m_output + "/SYNC-AGAIN", kPassword, chatStorage));
    }

    void aWorkerDeletedDuringThePasswordWaitLetsTheLibraryGo()
    {
        plugEncryptedPhone("SYNC-DROP");
        auto* worker = new QBackupSynchronizerObject;
        BackupPage page(worker);
        QVERIFY(worker->startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        WAIT_FOR_COMPARE(page.events, QList<int>{TK_ENGINE::BackupNeedPassword});
        // Deleting the worker mid-wait must return, and no output folder may remain.
        delete worker;
        QVERIFY(!QFileInfo::exists(m_output + "/SYNC-DROP"));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestBackupSynchronizer)
#include "tst_backupsynchronizer.moc"
