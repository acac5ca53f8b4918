#include "QBackupSynchronizerObject.h"
#include "QEngineDefine.h"
#include "QTKDeviceInfo.h"
#include "SimulatedDeviceLab.h"
#include "ravel_backup_archive.h"
#include "ravel_device_sim.h"

#include <QJsonArray>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

const QByteArray kChatStorage = "the chats of WhatsApp";
const QByteArray kBusinessStorage = "the chats of WhatsApp Business";

// A page as the flows wire it: events and progress arrive queued on the GUI thread.
class BackupPage : public QObject
{
    Q_OBJECT

public:
    explicit BackupPage(QBackupSynchronizerObject* worker)
    {
        connect(worker, &QBackupSynchronizerObject::emitSynchronizerEvent, this, &BackupPage::onSynchronizerEvent,
                Qt::QueuedConnection);
        connect(worker, &QBackupSynchronizerObject::emitSynchronizerProgress, this,
                &BackupPage::onSynchronizerProgress, Qt::QueuedConnection);
        // Where the signals are emitted, to show that they cross threads.
        connect(worker, &QBackupSynchronizerObject::emitSynchronizerEvent, worker, [this](int) {
            if (QThread::currentThread() != thread())
                emittedElsewhere = true;
        }, Qt::DirectConnection);
    }

    QList<int> events;
    QList<int> progress;
    bool emittedElsewhere = false;
    bool receivedElsewhere = false;

    bool ended() const
    {
        return events.contains(TK_ENGINE::BackupFinished) || events.contains(TK_ENGINE::BackupEnded)
            || events.contains(TK_ENGINE::BackupFailed);
    }

public slots:
    void onSynchronizerEvent(int code)
    {
        receivedElsewhere |= QThread::currentThread() != thread();
        events << code;
    }

    void onSynchronizerProgress(int value)
    {
        receivedElsewhere |= QThread::currentThread() != thread();
        progress << value;
    }
};

struct BackupContent
{
    bool opened = false;
    bool encrypted = false;
    QStringList apps;
    QByteArray chatStorage;
};

// Reads a backup the device library wrote, with the chat-data library.
BackupContent readBackup(const QString& folder, const QString& password = QString())
{
    BackupContent content;
    ravel::BackupReader reader;
    content.opened = reader.open(folder.toStdString(), password.toStdString());
    if (!content.opened)
        return content;
    content.encrypted = reader.isEncrypted();
    for (const ravel::BackupApplication& app : reader.applications())
        content.apps << QString::fromStdString(app.bundleId);
    for (const ravel::BackupEntry& entry : reader.entries(SimulatedDeviceLab::kWhatsAppDomain)) {
        std::string bytes;
        if (entry.relativePath == "ChatStorage.sqlite" && reader.readFile(entry, bytes))
            content.chatStorage = QByteArray::fromStdString(bytes);
    }
    return content;
}

} // namespace

class TestBackupSynchronizer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimulatedDeviceLab> m_lab;
    std::unique_ptr<QTKDeviceInfo> m_device;
    QString m_output;

    // An iPhone with WhatsApp and WhatsApp Business data; installed lists every app there.
    void plugPhone(const QString& udid, const QJsonArray& installed = {})
    {
        QJsonObject facts = SimulatedDeviceLab::iPhone(udid, "0x1234");
        if (!installed.isEmpty())
            facts.insert("installedApps", installed);
        QVERIFY(m_lab->addDevice(facts));
        QVERIFY(m_lab->addAppFile(udid, SimulatedDeviceLab::kWhatsAppDomain, "ChatStorage.sqlite", kChatStorage));
        QVERIFY(m_lab->addAppFile(udid, SimulatedDeviceLab::kBusinessDomain, "ChatStorage.sqlite",
                                  kBusinessStorage));
        m_device.reset(new QTKDeviceInfo(m_lab->handle(udid)));
        QVERIFY(m_device->deviceObject());
    }

    static QJsonArray everyApp()
    {
        return {"net.whatsapp.WhatsApp", "net.whatsapp.WhatsAppSMB", "com.kik.chat", "jp.naver.line", "com.viber"};
    }

    QString paramsLine(int mask) const
    {
        return QStringLiteral("[UI] startBackup Params: Outpath[%1], Decrypt[1], app[%2].").arg(m_output).arg(mask);
    }

private slots:
    void init()
    {
        m_lab.reset(new SimulatedDeviceLab);
        m_output = m_lab->folder() + "/backups";
    }

    void cleanup()
    {
        m_device.reset();
        m_lab.reset();
    }

    void backsUpIntoAFolderThatTheChatDataLibraryReads()
    {
        plugPhone("SYNC-PLAIN");
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(worker.startBackup(m_device.get(), m_output + "//", Wat_Ui::WhatsApp));
        QTRY_VERIFY_WITH_TIMEOUT(page.ended(), 30000);

        QCOMPARE(page.events.last(), int(TK_ENGINE::BackupFinished));
        QVERIFY(!page.events.contains(TK_ENGINE::BackupNeedPassword));
        QVERIFY(!worker.isStopped());
        QVERIFY(!page.progress.isEmpty());
        QCOMPARE(page.progress.last(), TK_ENGINE::kLibraryProgressMax);
        QVERIFY(std::is_sorted(page.progress.begin(), page.progress.end()));
        QVERIFY(page.emittedElsewhere);
        QVERIFY(!page.receivedElsewhere);
        QCOMPARE(m_lab->logCount("[UI] QBackupSynchronizerObject Event Code: 0"), 1);

        const BackupContent backup = readBackup(m_output + "/SYNC-PLAIN");
        QVERIFY(backup.opened);
        QVERIFY(!backup.encrypted);
        // A WhatsApp backup carries WhatsApp Business too.
        QCOMPARE(backup.apps, (QStringList{"net.whatsapp.WhatsApp", "net.whatsapp.WhatsAppSMB"}));
        QCOMPARE(backup.chatStorage, kChatStorage);
    }

    void asksTheLibraryForTheAppsOfTheFlags_data()
    {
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
        plugPhone("SYNC-MASK", everyApp());
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::RecoveryAppTypes(flags)));
        QTRY_VERIFY_WITH_TIMEOUT(page.ended(), 30000);
        QCOMPARE(page.events.last(), int(TK_ENGINE::BackupFinished));
        QCOMPARE(m_lab->logCount(paramsLine(mask)), 1);
    }

    void retriesOnlyASingleWhatsAppThatWasNotFound_data()
    {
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

        QCOMPARE(m_lab->logCount(paramsLine(3)), 1);
        QCOMPARE(m_lab->logCount("[UI] WhatsApp or WhatsApp Business not found, restart."), retried ? 1 : 0);
        if (retried)
            QCOMPARE(m_lab->logCount(paramsLine(flags)), 1);
        const QString failed = QStringLiteral("[UI] startBackup Failed: %1").arg(DEVT_ERR_APP_NOT_INSTALLED);
        QCOMPARE(m_lab->logCount(failed), started ? 0 : 1);
        if (started) {
            QTRY_VERIFY_WITH_TIMEOUT(page.ended(), 30000);
            QCOMPARE(page.events.last(), int(TK_ENGINE::BackupFinished));
            QCOMPARE(readBackup(m_output + "/SYNC-RETRY").apps, QStringList{"net.whatsapp.WhatsAppSMB"});
        }
    }

    void refusesAMissingDeviceOrFolder()
    {
        plugPhone("SYNC-REFUSE");
        QBackupSynchronizerObject worker;
        QVERIFY(!worker.startBackup(nullptr, m_output, Wat_Ui::WhatsApp));
        QVERIFY(!worker.startBackup(m_device.get(), QString(), Wat_Ui::WhatsApp));
        QVERIFY(m_lab->logMessages().filter("startBackup").isEmpty());
        QVERIFY(worker.isStopped());
    }

    void thePasswordRequestWaitsForSetPassword()
    {
        plugPhone("SYNC-ASK");
        QVERIFY(devt_sim_set_backup_password("SYNC-ASK", "s3cret"));
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        QTRY_COMPARE(page.events, QList<int>{TK_ENGINE::BackupNeedPassword});
        QCoreApplication::processEvents();
        QCOMPARE(page.events, QList<int>{TK_ENGINE::BackupNeedPassword});

        worker.setPassword("s3cret");
        QTRY_VERIFY_WITH_TIMEOUT(page.ended(), 30000);
        QCOMPARE(page.events, (QList<int>{TK_ENGINE::BackupNeedPassword, TK_ENGINE::BackupTransferring,
                                          TK_ENGINE::BackupFinished}));
        // Nothing keeps the password once the backup has ended.
        QVERIFY(worker.getPassword().isEmpty());

        const BackupContent backup = readBackup(m_output + "/SYNC-ASK", "s3cret");
        QVERIFY(backup.opened);
        QVERIFY(backup.encrypted);
        QCOMPARE(backup.chatStorage, kChatStorage);
    }

    void aPasswordSetBeforeTheRequestIsAnsweredAtOnce()
    {
        plugPhone("SYNC-EARLY");
        QVERIFY(devt_sim_set_backup_password("SYNC-EARLY", "s3cret"));
        QVERIFY(devt_sim_set_locked("SYNC-EARLY", true));
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        QTRY_COMPARE(page.events, QList<int>{TK_ENGINE::BackupWaitUnlock});

        worker.setPassword("s3cret");
        QCOMPARE(worker.getPassword(), QStringLiteral("s3cret"));
        QVERIFY(devt_sim_set_locked("SYNC-EARLY", false));
        QTRY_VERIFY_WITH_TIMEOUT(page.ended(), 30000);
        QCOMPARE(page.events, (QList<int>{TK_ENGINE::BackupWaitUnlock, TK_ENGINE::BackupUnlocked,
                                          TK_ENGINE::BackupNeedPassword, TK_ENGINE::BackupTransferring,
                                          TK_ENGINE::BackupFinished}));
        QVERIFY(readBackup(m_output + "/SYNC-EARLY", "s3cret").opened);
    }

    void stopBackupEndsThePasswordWaitWithoutAPassword()
    {
        plugPhone("SYNC-CANCEL");
        QVERIFY(devt_sim_set_backup_password("SYNC-CANCEL", "s3cret"));
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        QTRY_COMPARE(page.events, QList<int>{TK_ENGINE::BackupNeedPassword});

        worker.stopBackup();
        QTRY_VERIFY_WITH_TIMEOUT(page.ended(), 30000);
        QCOMPARE(page.events, (QList<int>{TK_ENGINE::BackupNeedPassword, TK_ENGINE::BackupEnded}));
        QVERIFY(worker.isStopped());
        QVERIFY(!QFileInfo::exists(m_output + "/SYNC-CANCEL"));
    }

    void aWrongPasswordEndsInFailure()
    {
        plugPhone("SYNC-WRONG");
        QVERIFY(devt_sim_set_backup_password("SYNC-WRONG", "s3cret"));
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        worker.setPassword("stale");
        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        QTRY_COMPARE(page.events, QList<int>{TK_ENGINE::BackupNeedPassword});

        worker.setPassword("wrong");
        QTRY_VERIFY_WITH_TIMEOUT(page.ended(), 30000);
        QCOMPARE(page.events, (QList<int>{TK_ENGINE::BackupNeedPassword, TK_ENGINE::BackupWrongPassword,
                                          TK_ENGINE::BackupFailed}));
        QVERIFY(!worker.isStopped());
        QCOMPARE(m_lab->logCount(QStringLiteral("[UI] QBackupSynchronizerObject Event Failed, ErrorCode: %1")
                                     .arg(DEVT_ERR_WRONG_PASSWORD)),
                 1);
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
        QVERIFY(userStops ? devt_sim_hold_at("SYNC-HALF", 50) : devt_sim_fail_at("SYNC-HALF", 50));
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        if (userStops) {
            QTRY_VERIFY(!page.progress.isEmpty() && page.progress.last() >= 5000);
            worker.stopBackup();
        }
        QTRY_VERIFY_WITH_TIMEOUT(page.ended(), 30000);
        QCOMPARE(page.events.last(), int(userStops ? TK_ENGINE::BackupEnded : TK_ENGINE::BackupFailed));
        QVERIFY(!page.events.contains(TK_ENGINE::BackupFinished));
        QCOMPARE(worker.isStopped(), userStops);
        QVERIFY(!QFileInfo::exists(m_output + "/SYNC-HALF"));
    }

    void aFinishAfterAStopIsReportedAsEnded()
    {
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        worker.stopBackup();
        QVERIFY(!backupSynchronizerEventCb(TK_ENGINE::BackupFinished, &worker));
        QTRY_COMPARE(page.events, QList<int>{TK_ENGINE::BackupEnded});
    }

    void callbacksWithoutContextDoNothing()
    {
        QVERIFY(!backupSynchronizerEventCb(TK_ENGINE::BackupNeedPassword, nullptr));
        backupSynchronizerProgressCb(100, 1, nullptr);
    }

    void aNewStartReplacesABackupWaitingForItsPassword()
    {
        plugPhone("SYNC-AGAIN");
        QVERIFY(devt_sim_set_backup_password("SYNC-AGAIN", "s3cret"));
        QBackupSynchronizerObject worker;
        BackupPage page(&worker);
        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        QTRY_COMPARE(page.events, QList<int>{TK_ENGINE::BackupNeedPassword});

        QVERIFY(worker.startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        QTRY_COMPARE(page.events, (QList<int>{TK_ENGINE::BackupNeedPassword, TK_ENGINE::BackupNeedPassword}));
        worker.setPassword("s3cret");
        QTRY_VERIFY_WITH_TIMEOUT(page.ended(), 30000);
        QCOMPARE(page.events.mid(2), (QList<int>{TK_ENGINE::BackupTransferring, TK_ENGINE::BackupFinished}));
        QVERIFY(readBackup(m_output + "/SYNC-AGAIN", "s3cret").opened);
    }

    void aWorkerDeletedDuringThePasswordWaitLetsTheLibraryGo()
    {
        plugPhone("SYNC-DROP");
        QVERIFY(devt_sim_set_backup_password("SYNC-DROP", "s3cret"));
        auto* worker = new QBackupSynchronizerObject;
        BackupPage page(worker);
        QVERIFY(worker->startBackup(m_device.get(), m_output, Wat_Ui::WhatsApp));
        QTRY_COMPARE(page.events, QList<int>{TK_ENGINE::BackupNeedPassword});
        delete worker;
        QVERIFY(!QFileInfo::exists(m_output + "/SYNC-DROP"));
    }
};

QTEST_GUILESS_MAIN(TestBackupSynchronizer)
#include "tst_backupsynchronizer.moc"
