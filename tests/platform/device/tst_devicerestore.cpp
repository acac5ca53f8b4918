#include <QTemporaryDir>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <QtTest>

#include "BackupDamage.h"
#include "BackupDecryption.h"
#include "DeviceProbes.h"
#include "EventWait.h"
#include "LabChatStore.h"
#include "RestorePaths.h"
#include "SmallDisk.h"
#include "TemporaryFolderAt.h"
#include "TestLab.h"
#include "ravel_chat_data.h"
#include "ravel_device.h"
#include "ravel_device_sim.h"

namespace {

const char* const kSource = "SOURCE-0000000000000001";
const char* const kTarget = "TARGET-0000000000000002";

// The five chat apps: their bit, category, bundle id, chat domain and chat database.
struct ChatAppCase
{
    int bit;
    std::uint64_t category;
    const char* bundleId;
    const char* groupDomain;
    const char* database;
    const char* messageTable;
};

const ChatAppCase kApps[] = {
    {DEVT_APP_WHATSAPP, DEVDATA_CATEGORY_WHATSAPP, "net.whatsapp.WhatsApp",
     "AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite", "ZWAMESSAGE"},
    {DEVT_APP_WHATSAPP_BUSINESS, DEVDATA_CATEGORY_WHATSAPP_BUSINESS, "net.whatsapp.WhatsAppSMB",
     "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared", "ChatStorage.sqlite", "ZWAMESSAGE"},
    {DEVT_APP_KIK, DEVDATA_CATEGORY_KIK, "com.kik.chat", "AppDomainGroup-group.com.kik.chat", "kik.sqlite",
     "ZKIKMESSAGE"},
    {DEVT_APP_LINE, DEVDATA_CATEGORY_LINE, "jp.naver.line", "AppDomainGroup-group.com.linecorp.line", "Line.sqlite",
     "ZMESSAGE"},
    {DEVT_APP_VIBER, DEVDATA_CATEGORY_VIBER, "com.viber", "AppDomainGroup-group.viber.share.container",
     "Contacts.data", "ZVIBERMESSAGE"},
};
enum AppIndex { WhatsApp, Business, Kik, Line, Viber };

// How a backup's Manifest.db may disagree with the files it lists.
enum ManifestDisagreement {
    RecordedShorter,    // the stored chat database, sound, pages longer than recorded
    RecordedLonger,     // the stored chat database cut short
    ListedTwice,        // a second row for its path under another file id, of random bytes
    ListedAgainAliased  // the same under the path spelt with "./"
};

// Messages of one chat whose sort outgrows SQLite's memory (about 2 MB of rows).
constexpr int kSortSpills = 40000;

struct PreviewOutcome
{
    QList<std::uint64_t> shown;
    int messages = 0;
    devdata_data_category_t unreadable = 0;
    devdata_data_category_t unknownVersion = 0;
};

void recordParse(parse_result result, void* context)
{
    auto* outcome = static_cast<PreviewOutcome*>(context);
    if (result.category != DEVDATA_CATEGORY_NONE)
        outcome->shown << result.category;
    uint32_t chats = 0;
    devdata_chat_data_get_chat_count(result.data, &chats);
    for (uint32_t i = 0; i < chats; ++i) {
        Chat* chat = nullptr;
        uint32_t messages = 0;
        if (devdata_chat_data_get_chat_index_at(result.data, i, &chat) && devdata_chat_get_message_count(chat, &messages))
            outcome->messages += int(messages);
    }
    devdata_parser_release_parse_result(result);
}

// What the preview makes of a plain backup's chats of one app.
PreviewOutcome preview(const QString& backup, std::uint64_t category)
{
    PreviewOutcome outcome;
    devdata_parser_t* parser = devdata_parser_new(1);
    if (!devdata_parser_start_parse_data(parser, backup.toUtf8().constData(), category, 0, &recordParse, &outcome))
        outcome.shown.clear();
    devdata_parser_get_unreadable_categories(parser, &outcome.unreadable);
    devdata_parser_get_unknown_version_categories(parser, &outcome.unknownVersion);
    devdata_parser_release(parser);
    return outcome;
}

// How many messages the preview shows of the app's chats of a backup, as it
// reads a plain one or the decrypted copy of an encrypted one; -1 when it
// shows none, or reports them unreadable.
int previewedMessages(const QString& backup, std::uint64_t category, const QString& password)
{
    QTemporaryDir decrypted;
    QString folder = backup;
    if (!password.isEmpty()) {
        folder = decrypted.path();
        if (!BackupDecryption::run(backup.toStdString(), password.toStdString(), folder.toStdString(), category))
            return -1;
    }
    const PreviewOutcome outcome = preview(folder, category);
    return outcome.shown.contains(category) && !(outcome.unreadable & category) ? outcome.messages : -1;
}

bool previewShows(const QString& backup, std::uint64_t category, const QString& password)
{
    return previewedMessages(backup, category, password) >= 0;
}

} // namespace

class TestDeviceRestore : public QObject
{
    Q_OBJECT

public:
    // Before the first thread starts: the mount namespace is the process's own.
    static void initMain() { SmallDisk::mount(); }

private:
    std::unique_ptr<TestLab> m_lab;
    std::unique_ptr<QTemporaryDir> m_out;
    QHash<QString, devt_device_private*> m_devices;
    devt_backup_private* m_task = nullptr;

    QString targetChatStore() const
    {
        return ravel::fixtures::LabDevice(m_lab->path(), QStringLiteral("target"))
            .pathOf(TestLab::kWhatsAppGroup, QStringLiteral("ChatStorage.sqlite"));
    }

    bool backUpSource(int options = DEVT_BACKUP_KEEP_PASSWORD, int apps = DEVT_APP_WHATSAPP)
    {
        TaskProbe probe;
        probe.setPassword("harbour");
        return probe.runBackup(m_devices.value(QString::fromLatin1(kSource)), m_out->path(), apps, options)
            && probe.lastEvent() == DEVT_EVENT_FINISHED;
    }

    // Both phones hold the app, the target a chat of its own.
    bool installOnBoth(const ChatAppCase& app, const ravel::fixtures::LabDevice& target)
    {
        const char* const installed[] = {app.bundleId};
        return devt_sim_set_installed_apps(kSource, installed, 1) && devt_sim_set_installed_apps(kTarget, installed, 1)
            && ravel::fixtures::LabChatStore::writeTwoMessageChat(target, app.category, "Old Chat");
    }

    // Backs up the source phone's app, encrypted with the kept password when asked.
    bool backUpApp(const ChatAppCase& app, bool encrypted)
    {
        return (!encrypted || devt_sim_set_backup_password(kSource, "harbour"))
            && backUpSource(DEVT_BACKUP_KEEP_PASSWORD, app.bit);
    }

    // Both phones hold the app, the target a chat of its own; the source's
    // chat of two messages backed up.
    bool backUpTwoMessageChat(const ChatAppCase& app, bool encrypted)
    {
        const ravel::fixtures::LabDevice source(m_lab->path(), QStringLiteral("source"));
        return installOnBoth(app, ravel::fixtures::LabDevice(m_lab->path(), QStringLiteral("target")))
            && ravel::fixtures::LabChatStore::writeTwoMessageChat(source, app.category, "Ines Varga")
            && backUpApp(app, encrypted);
    }

    // Restores the source's backup onto the target: a sound one finishes and
    // changes the target; any other fails as damaged before its first write and
    // the target keeps every byte it had.
    void restoreOnlyWhatIsSound(const ChatAppCase& app, const QString& targetFolder, bool sound)
    {
        const QMap<QString, QByteArray> before = BackupDamage::folderDigest(targetFolder);
        TaskProbe probe;
        QVERIFY(startRestore(probe, sourceBackup(), app.bit));
        QVERIFY(probe.waitForEnd());
        QVERIFY(targetHasNoLeftovers());
        if (sound) {
            QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
            QVERIFY(BackupDamage::folderDigest(targetFolder) != before);
            return;
        }
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FAILED));
        QCOMPARE(probe.failureError(), DEVT_ERR_BAD_BACKUP);
        QVERIFY(!probe.events().contains(DEVT_EVENT_TRANSFERRING));
        QCOMPARE(BackupDamage::folderDigest(targetFolder), before);
    }

    bool startRestore(TaskProbe& probe, const QString& folder, int apps = DEVT_APP_WHATSAPP)
    {
        return devt_backup_start_recovery(m_task, folder.toUtf8().constData(), "", apps, &TaskProbe::progressCallback,
                                          &TaskProbe::eventCallback, &probe);
    }

    QString sourceBackup() const { return QDir(m_out->path()).filePath(QString::fromLatin1(kSource)); }

    // No work folder of a restore is left on the device.
    bool targetHasNoLeftovers() const
    {
        return QDir(m_lab->folderOf(QStringLiteral("target")))
            .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
            .filter(QStringLiteral(".restore"))
            .isEmpty();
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
        QVERIFY(m_lab->addDevice(QStringLiteral("source"),
                                 TestLab::iphone(QString::fromLatin1(kSource),
                                                 {TestLab::kWhatsApp, TestLab::kWhatsAppBusiness})));
        QVERIFY(m_lab->addChats(QStringLiteral("source"), TestLab::kWhatsAppGroup,
                                {QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind")}));
        QVERIFY(m_lab->addDevice(QStringLiteral("target"),
                                 TestLab::iphone(QString::fromLatin1(kTarget),
                                                 {TestLab::kWhatsApp, TestLab::kWhatsAppBusiness})));
        QVERIFY(m_lab->addChats(QStringLiteral("target"), TestLab::kWhatsAppGroup, {QStringLiteral("Old Chat")}));
        QVERIFY(m_lab->addChats(QStringLiteral("target"), TestLab::kBusinessGroup, {QStringLiteral("Shop Chat")}));
        m_devices = MonitorProbe::announced(2);
        QCOMPARE(m_devices.size(), 2);
        m_task = devt_backup_new(m_devices.value(QString::fromLatin1(kTarget)));
        QVERIFY(m_task);
    }

    void cleanup()
    {
        devt_backup_release(m_task);
        m_task = nullptr;
        m_lab.reset();
        m_out.reset();
    }

    void restoreGivesTheSecondDeviceTheFirstDevicesChats()
    {
        QVERIFY(backUpSource());
        const QString businessStore = ravel::fixtures::LabDevice(m_lab->path(), QStringLiteral("target"))
                                          .pathOf(TestLab::kBusinessGroup, QStringLiteral("ChatStorage.sqlite"));
        TaskProbe probe;
        QVERIFY(startRestore(probe, sourceBackup()));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.events(), (QList<int>{DEVT_EVENT_TRANSFERRING, DEVT_EVENT_WRITING, DEVT_EVENT_FINISHED}));
        QCOMPARE(probe.progress().last(), DEVT_PROGRESS_MAX);
        QVERIFY(!probe.calledOnOwnThread());

        QCOMPARE(TestLab::chatNamesIn(targetChatStore()),
                 (QStringList{QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind")}));
        const ravel::fixtures::LabDevice source(m_lab->path(), QStringLiteral("source"));
        const ravel::fixtures::LabDevice target(m_lab->path(), QStringLiteral("target"));
        const QString photo = QStringLiteral("Message/Media/447700900001@s.whatsapp.net/0/0/photo1.jpg");
        QCOMPARE(TestLab::readFile(target.pathOf(TestLab::kWhatsAppGroup, photo)),
                 TestLab::readFile(source.pathOf(TestLab::kWhatsAppGroup, photo)));
        // Only the asked app's data is replaced.
        QCOMPARE(TestLab::chatNamesIn(businessStore), QStringList{QStringLiteral("Shop Chat")});
        QVERIFY(targetHasNoLeftovers());
    }

    void aFolderHoldingOneBackupIsTakenToo()
    {
        QVERIFY(backUpSource());
        TaskProbe probe;
        QVERIFY(startRestore(probe, m_out->path()));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
        QCOMPARE(TestLab::chatNamesIn(targetChatStore()),
                 (QStringList{QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind")}));
    }

    void stoppedOrFailedRestoreLeavesTheDeviceAsItWas_data()
    {
        QTest::addColumn<bool>("interrupt");
        QTest::addColumn<int>("event");
        QTest::newRow("interrupted") << true << int(DEVT_EVENT_STOPPED);
        QTest::newRow("connection broke") << false << int(DEVT_EVENT_FAILED);
    }

    void stoppedOrFailedRestoreLeavesTheDeviceAsItWas()
    {
        QFETCH(bool, interrupt);
        QFETCH(int, event);
        QVERIFY(backUpSource());
        const QByteArray before = TestLab::readFile(targetChatStore());
        TaskProbe probe;
        if (interrupt) {
            QVERIFY(probe.startHeldAt(kTarget, 60, [&] { return startRestore(probe, sourceBackup()); }));
            QVERIFY(devt_backup_interrupt_tast(m_task, 0));
        } else {
            QVERIFY(devt_sim_fail_at(kTarget, 99));
            QVERIFY(startRestore(probe, sourceBackup()));
        }
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), event);
        QVERIFY(!probe.events().contains(DEVT_EVENT_WRITING));
        QCOMPARE(TestLab::readFile(targetChatStore()), before);
        QVERIFY(targetHasNoLeftovers());
    }

    // Once the restore has said that it writes the device, an interrupt no
    // longer stops it: the device gets the backup's data and the run finishes.
    void anInterruptOnceTheDeviceIsWrittenFinishesTheRestore()
    {
        QVERIFY(backUpSource());
        TaskProbe probe;
        QVERIFY(devt_sim_hold_at(kTarget, 100));
        QVERIFY(startRestore(probe, sourceBackup()));
        QVERIFY(EVENTUALLY(probe.events().contains(DEVT_EVENT_WRITING)));
        QVERIFY(devt_backup_interrupt_tast(m_task, 0));
        QVERIFY(devt_sim_release_hold(kTarget));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
        QCOMPARE(TestLab::chatNamesIn(targetChatStore()),
                 (QStringList{QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind")}));
        QVERIFY(targetHasNoLeftovers());
    }

    // A Stop while the backup's chat data is checked ends the run before its
    // first write: the device keeps every byte.
    void aStopWhileCheckingLeavesTheDeviceAsItWas()
    {
        QVERIFY(backUpSource());
        const QString target = ravel::fixtures::LabDevice(m_lab->path(), QStringLiteral("target")).folder();
        const QMap<QString, QByteArray> before = BackupDamage::folderDigest(target);
        TaskProbe probe;
        QVERIFY(startRestore(probe, sourceBackup()));
        QVERIFY(devt_backup_interrupt_tast(m_task, 0));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_STOPPED));
        QVERIFY(!probe.events().contains(DEVT_EVENT_TRANSFERRING));
        QCOMPARE(BackupDamage::folderDigest(target), before);
        QVERIFY(targetHasNoLeftovers());
    }

    void encryptedBackupNeedsAKnownPassword()
    {
        QVERIFY(devt_sim_set_backup_password(kSource, "harbour"));
        QVERIFY(backUpSource(0));
        TaskProbe refused;
        QVERIFY(startRestore(refused, sourceBackup()));
        QVERIFY(refused.waitForEnd());
        QCOMPARE(refused.lastEvent(), int(DEVT_EVENT_FAILED));
        QCOMPARE(refused.failureError(), DEVT_ERR_ENCRYPTED_BACKUP);
        QCOMPARE(TestLab::chatNamesIn(targetChatStore()), QStringList{QStringLiteral("Old Chat")});

        // A backup made in this process with the password kept restores without asking.
        QVERIFY(backUpSource(DEVT_BACKUP_KEEP_PASSWORD));
        TaskProbe probe;
        QVERIFY(startRestore(probe, sourceBackup()));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
        QCOMPARE(TestLab::chatNamesIn(targetChatStore()),
                 (QStringList{QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind")}));
    }

    void backupWithoutTheAppsDataFails()
    {
        QVERIFY(backUpSource());
        TaskProbe probe;
        QVERIFY(startRestore(probe, sourceBackup(), DEVT_APP_WHATSAPP_BUSINESS));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FAILED));
        QCOMPARE(probe.failureError(), DEVT_ERR_NO_APP_DATA);
    }

    void refusedStarts_data()
    {
        QTest::addColumn<int>("apps");
        QTest::addColumn<bool>("backupFolder");
        QTest::addColumn<int>("error");
        QTest::newRow("app not installed") << int(DEVT_APP_VIBER) << true << int(DEVT_ERR_APP_NOT_INSTALLED);
        QTest::newRow("not a backup") << int(DEVT_APP_WHATSAPP) << false << int(DEVT_ERR_BAD_BACKUP);
    }

    void refusedStarts()
    {
        QFETCH(int, apps);
        QFETCH(bool, backupFolder);
        QFETCH(int, error);
        QVERIFY(backUpSource());
        TaskProbe probe;
        QVERIFY(!startRestore(probe, backupFolder ? sourceBackup() : m_lab->path(), apps));
        QCOMPARE(devt_get_last_error(), error);
    }

    void aDamagedChatDatabaseNeverReachesTheDevice_data()
    {
        QTest::addColumn<int>("app");
        QTest::addColumn<int>("damage"); // -1: none
        QTest::addColumn<bool>("encrypted");
        for (int app = 0; app < int(std::size(kApps)); ++app) {
            QTest::addRow("%s, sound", kApps[app].bundleId) << app << -1 << false;
            for (int damage = BackupDamage::Scrambled; damage <= BackupDamage::WithoutTables; ++damage)
                QTest::addRow("%s, %s", kApps[app].bundleId, qPrintable(BackupDamage::kindNames().at(damage)))
                    << app << damage << false;
        }
        // Read out through the backup's keys, with the password this process kept.
        for (int damage = BackupDamage::Scrambled; damage <= BackupDamage::CutShort; ++damage)
            QTest::addRow("encrypted, %s", qPrintable(BackupDamage::kindNames().at(damage))) << 0 << damage << true;
    }

    // The restore refuses before its first write: the device keeps every byte it had.
    void aDamagedChatDatabaseNeverReachesTheDevice()
    {
        QFETCH(int, app);
        QFETCH(int, damage);
        QFETCH(bool, encrypted);
        const ChatAppCase& chatApp = kApps[app];
        const ravel::fixtures::LabDevice target(m_lab->path(), QStringLiteral("target"));
        QVERIFY(backUpTwoMessageChat(chatApp, encrypted));
        if (damage >= 0)
            QVERIFY(BackupDamage::spoil(sourceBackup(), QString::fromLatin1(chatApp.groupDomain),
                                        QString::fromLatin1(chatApp.database), BackupDamage::Kind(damage),
                                        encrypted ? QStringLiteral("harbour") : QString()));
        // Tables of other names pass SQLite's check, but no version of the app opens such a store.
        restoreOnlyWhatIsSound(chatApp, target.folder(), damage < 0);
    }

    void aFileTheChatsNameThatDoesNotReadWholeIsNamed_data()
    {
        QTest::addColumn<int>("damage"); // -1: a FIFO in its place
        QTest::addColumn<bool>("both");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("missing") << int(BackupDamage::Missing) << false << false;
        QTest::newRow("cut short") << int(BackupDamage::CutShort) << false << false;
        QTest::newRow("a FIFO in its place") << -1 << false << false;
        QTest::newRow("two photos cut short") << int(BackupDamage::CutShort) << true << false;
        QTest::newRow("encrypted, cut short") << int(BackupDamage::CutShort) << false << true;
    }

    // The chat databases are whole, a photo is not: the restore refuses before
    // its first write, with its own code and the path of each such file, never
    // as a damaged chat database.
    void aFileTheChatsNameThatDoesNotReadWholeIsNamed()
    {
        QFETCH(int, damage);
        QFETCH(bool, both);
        QFETCH(bool, encrypted);
        QVERIFY(backUpApp(kApps[0], encrypted));
        const QString password = encrypted ? QStringLiteral("harbour") : QString();
        QStringList named{QStringLiteral("photo1.jpg")};
        if (both)
            named.append(QStringLiteral("photo2.jpg"));
        for (const QString& fileName : named) {
            if (damage >= 0) {
                QVERIFY(BackupDamage::spoil(sourceBackup(), TestLab::kWhatsAppGroup, fileName,
                                            BackupDamage::Kind(damage), password));
                continue;
            }
            const QString stored = BackupDamage::storedFile(sourceBackup(), TestLab::kWhatsAppGroup, fileName);
            QVERIFY(!stored.isEmpty() && QFile::remove(stored));
            QCOMPARE(::mkfifo(QFile::encodeName(stored).constData(), 0600), 0);
        }
        const QString target = ravel::fixtures::LabDevice(m_lab->path(), QStringLiteral("target")).folder();
        const QMap<QString, QByteArray> before = BackupDamage::folderDigest(target);
        TaskProbe probe;
        QVERIFY(startRestore(probe, sourceBackup()));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FAILED));
        QCOMPARE(probe.failureError(), DEVT_ERR_UNREADABLE_FILE);
        QStringList found;
        for (const QString& path : probe.unreadableFiles()) {
            QVERIFY2(path.startsWith(QStringLiteral("Message/Media/")), qPrintable(path));
            found.append(path.mid(path.lastIndexOf('/') + 1));
        }
        QCOMPARE(found, named);
        QVERIFY(!probe.events().contains(DEVT_EVENT_WRITING));
        QCOMPARE(BackupDamage::folderDigest(target), before);
        QVERIFY(targetHasNoLeftovers());
    }

    void chatDataThatDoesNotReadWholeNeverReachesTheDevice_data()
    {
        QTest::addColumn<int>("app");
        QTest::addColumn<int>("damage");
        QTest::addColumn<bool>("encrypted");
        const auto add = [](int app, BackupDamage::DatabaseDamage damage, bool encrypted) {
            QTest::addRow("%s, %s%s", kApps[app].bundleId, qPrintable(BackupDamage::databaseDamageNames().at(damage)),
                          encrypted ? ", encrypted" : "")
                << app << int(damage) << encrypted;
        };
        for (int app = WhatsApp; app <= Viber; ++app) {
            for (auto damage : {BackupDamage::RootPageOverwritten, BackupDamage::OnlyMessageTable,
                                BackupDamage::JunkLog, BackupDamage::SoundLog})
                add(app, damage, false);
        }
        for (int app : {WhatsApp, Kik, Line})
            add(app, BackupDamage::LeafPageOverwritten, false);
        add(WhatsApp, BackupDamage::UnreadTableOverwritten, false);
        add(Line, BackupDamage::UnreadTableOverwritten, false);
        for (int app : {Kik, Line}) {
            add(app, BackupDamage::SecondAccountScrambled, false);
            add(app, BackupDamage::SecondAccountSound, false);
        }
        for (auto damage : {BackupDamage::RootPageOverwritten, BackupDamage::LeafPageOverwritten, BackupDamage::JunkLog,
                            BackupDamage::SoundLog})
            add(WhatsApp, damage, true);
        add(Kik, BackupDamage::SecondAccountScrambled, true);
        add(Line, BackupDamage::OnlyMessageTable, true);
        // Kik's messages reach their chats through a table of pairs, not an index.
        for (int app : {WhatsApp, Line, Viber}) {
            for (auto damage : {BackupDamage::IndexEntryLost, BackupDamage::IndexEntryElsewhere,
                                BackupDamage::StaleIndexLeaf})
                add(app, damage, false);
        }
        for (int app : {WhatsApp, Kik, Line}) {
            for (auto damage : {BackupDamage::HotJournalRollsBack, BackupDamage::JournalAfterCommit,
                                BackupDamage::LogOfAnotherSalt})
                add(app, damage, false);
        }
        for (auto damage : {BackupDamage::IndexEntryElsewhere, BackupDamage::HotJournalRollsBack,
                            BackupDamage::JournalAfterCommit, BackupDamage::LogOfAnotherSalt})
            add(WhatsApp, damage, true);
        for (int app = WhatsApp; app <= Viber; ++app) {
            for (auto damage : {BackupDamage::CheckpointedLogRestarted, BackupDamage::UnappliedLogRestarted,
                                BackupDamage::TextColumnRenamed, BackupDamage::MessageTableRenamed})
                add(app, damage, false);
        }
        for (auto damage : {BackupDamage::CheckpointedLogRestarted, BackupDamage::UnappliedLogRestarted,
                            BackupDamage::TextColumnRenamed, BackupDamage::MessageTableRenamed})
            add(WhatsApp, damage, true);
    }

    // Damage only reading the rows finds: the restore refuses before its first
    // write, the device keeps every byte, and the preview refuses the same backup.
    // A database SQLite recovers (a journal rolled back) is restored, and the
    // preview shows the messages the phone will read. One SQLite finds sound
    // but whose tables the readers do not know is restored too; the preview
    // names its version.
    void chatDataThatDoesNotReadWholeNeverReachesTheDevice()
    {
        QFETCH(int, app);
        QFETCH(int, damage);
        QFETCH(bool, encrypted);
        const ChatAppCase& chatApp = kApps[app];
        const ravel::fixtures::LabDevice source(m_lab->path(), QStringLiteral("source"));
        const ravel::fixtures::LabDevice target(m_lab->path(), QStringLiteral("target"));
        QVERIFY(installOnBoth(chatApp, target));
        if (damage == BackupDamage::LeafPageOverwritten)
            QVERIFY(ravel::fixtures::LabChatStore::writeLongChat(source, chatApp.category, "Ines Varga", 2400));
        else
            QVERIFY(ravel::fixtures::LabChatStore::writeTwoMessageChat(source, chatApp.category, "Ines Varga"));
        const QString database = BackupDamage::fileUnder(source.pathOf(QString::fromLatin1(chatApp.groupDomain), QString()),
                                                         QString::fromLatin1(chatApp.database));
        const QString table = QString::fromLatin1(chatApp.messageTable);
        QVERIFY(BackupDamage::spoilDatabase(database, table, BackupDamage::DatabaseDamage(damage)));
        const bool journal = damage == BackupDamage::HotJournalRollsBack || damage == BackupDamage::JournalAfterCommit;
        const int phoneRows = journal ? BackupDamage::rowsAsSQLiteReads(database, table) : -1;
        QVERIFY(!journal || phoneRows > 0);
        QVERIFY(backUpApp(chatApp, encrypted));

        const bool sound = BackupDamage::isSound(BackupDamage::DatabaseDamage(damage));
        const bool otherVersion = BackupDamage::isOtherVersion(BackupDamage::DatabaseDamage(damage));
        const QString password = encrypted ? QStringLiteral("harbour") : QString();
        if (journal)
            QCOMPARE(previewedMessages(sourceBackup(), chatApp.category, password), phoneRows);
        else
            QCOMPARE(previewShows(sourceBackup(), chatApp.category, password), sound);
        if (otherVersion && !encrypted) {
            const PreviewOutcome outcome = preview(sourceBackup(), chatApp.category);
            QCOMPARE(outcome.unknownVersion, devdata_data_category_t(chatApp.category));
            QCOMPARE(outcome.unreadable, devdata_data_category_t(0));
        }
        // A version of the app's data the readers do not know is the app's to read: the restore takes it.
        restoreOnlyWhatIsSound(chatApp, target.folder(), sound || otherVersion);
        if (journal) {
            const QString restored = BackupDamage::fileUnder(
                target.pathOf(QString::fromLatin1(chatApp.groupDomain), QString()), QString::fromLatin1(chatApp.database));
            QCOMPARE(BackupDamage::rowsAsSQLiteReads(restored, table), phoneRows);
        }
    }

    void aManifestThatDisagreesWithItsFilesIsDamageOnEveryRoad_data()
    {
        QTest::addColumn<int>("app");
        QTest::addColumn<int>("disagreement");
        QTest::addColumn<bool>("previewShows");
        for (int app = WhatsApp; app <= Viber; ++app) {
            const char* name = kApps[app].bundleId;
            // Read whole, it is sound: only the copy of the recorded size is malformed.
            QTest::addRow("%s, recorded shorter than stored", name) << app << int(RecordedShorter) << false;
            QTest::addRow("%s, recorded longer than stored", name) << app << int(RecordedLonger) << false;
            QTest::addRow("%s, listed twice", name) << app << int(ListedTwice) << false;
            // Only a restore would write it over the checked file; Kik's reader finds its accounts by a
            // pattern the alias matches, and reads it as a damaged second account.
            QTest::addRow("%s, listed again as ./", name) << app << int(ListedAgainAliased) << (app != Kik);
        }
    }

    // The check and the preview read what the restore would write: the
    // restore refuses as damaged before its first write, and the preview
    // refuses the same backup.
    void aManifestThatDisagreesWithItsFilesIsDamageOnEveryRoad()
    {
        QFETCH(int, app);
        QFETCH(int, disagreement);
        QFETCH(bool, previewShows);
        const ChatAppCase& chatApp = kApps[app];
        const ravel::fixtures::LabDevice target(m_lab->path(), QStringLiteral("target"));
        QVERIFY(backUpTwoMessageChat(chatApp, false));
        const QString domain = QString::fromLatin1(chatApp.groupDomain);
        const QString database = QString::fromLatin1(chatApp.database);
        if (disagreement == RecordedShorter || disagreement == RecordedLonger)
            QVERIFY(BackupDamage::spoil(sourceBackup(), domain, database,
                                        disagreement == RecordedShorter ? BackupDamage::Grown : BackupDamage::CutShort));
        else
            QVERIFY(BackupDamage::listTwice(sourceBackup(), domain, database, disagreement == ListedAgainAliased));
        QCOMPARE(::previewShows(sourceBackup(), chatApp.category, QString()), previewShows);
        restoreOnlyWhatIsSound(chatApp, target.folder(), false);
    }

    void aFileWrittenInPlaceAfterTheCheckNeverReachesTheDevice_data()
    {
        QTest::addColumn<int>("app");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<bool>("intoOwnCopy");
        for (int app : {WhatsApp, Kik}) {
            for (bool encrypted : {false, true}) {
                QTest::addRow("%s%s, the backup's file", kApps[app].bundleId, encrypted ? ", encrypted" : "")
                    << app << encrypted << false;
            }
        }
        for (bool encrypted : {false, true})
            QTest::addRow("%s%s, the restore's own copy", kApps[WhatsApp].bundleId, encrypted ? ", encrypted" : "")
                << int(WhatsApp) << encrypted << true;
    }

    // Random bytes written in place (no rename, no link) once the check is
    // done and before the copy onto the phone: written into the backup's file,
    // the phone gets the very bytes that were checked; written into the
    // restore's private copy of them, the restore refuses as damaged and the
    // phone keeps every byte it had.
    void aFileWrittenInPlaceAfterTheCheckNeverReachesTheDevice()
    {
        QFETCH(int, app);
        QFETCH(bool, encrypted);
        QFETCH(bool, intoOwnCopy);
        const ChatAppCase& chatApp = kApps[app];
        const ravel::fixtures::LabDevice source(m_lab->path(), QStringLiteral("source"));
        const ravel::fixtures::LabDevice target(m_lab->path(), QStringLiteral("target"));
        QVERIFY(backUpTwoMessageChat(chatApp, encrypted));
        const QString domain = QString::fromLatin1(chatApp.groupDomain);
        const QString database = QString::fromLatin1(chatApp.database);
        const QByteArray checked = TestLab::readFile(BackupDamage::fileUnder(source.pathOf(domain, QString()), database));
        const QString stored = BackupDamage::storedFile(sourceBackup(), domain, database,
                                                        encrypted ? QStringLiteral("harbour") : QString());
        QVERIFY(!checked.isEmpty() && !stored.isEmpty());
        const QMap<QString, QByteArray> before = BackupDamage::folderDigest(target.folder());

        QTemporaryDir temporary;
        const TemporaryFolderAt copies(temporary.path());
        TaskProbe probe;
        // Held once the check is done, before the first file is copied.
        QVERIFY(probe.startHeldAt(kTarget, 0, [&] { return startRestore(probe, sourceBackup(), chatApp.bit); }));
        QVERIFY(probe.events().contains(DEVT_EVENT_TRANSFERRING));
        const QString written = intoOwnCopy
            ? BackupDamage::fileUnder(temporary.path(), QFileInfo(stored).fileName())
            : stored;
        QVERIFY(!written.isEmpty());
        QFile file(written);
        const qint64 size = file.size();
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(BackupDamage::randomBytes(int(size))), size);
        file.close();
        QVERIFY(devt_sim_release_hold(kTarget));
        QVERIFY(probe.waitForEnd());
        QVERIFY(targetHasNoLeftovers());
        if (intoOwnCopy) {
            QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FAILED));
            QCOMPARE(probe.failureError(), DEVT_ERR_BAD_BACKUP);
            QCOMPARE(BackupDamage::folderDigest(target.folder()), before);
        } else {
            QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
            const QString restored = BackupDamage::fileUnder(target.pathOf(domain, QString()), database);
            QCOMPARE(TestLab::readFile(restored), checked);
            QVERIFY(BackupDamage::rowsAsSQLiteReads(restored, QString::fromLatin1(chatApp.messageTable)) > 0);
        }
        // The private copies go with the run.
        QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A long LINE chat's messages are sorted into their order for the preview
    // by SQLite, in its files once memory will not hold them. With the
    // temporary folder full, the preview says it lacks room, not that the
    // backup is damaged; so does the restore, whose private copy of the
    // database goes there, before its first write.
    void aFullTemporaryFolderUnderTheSortIsNoDamage()
    {
        if (SmallDisk::fullFolder().isEmpty())
            QSKIP(SmallDisk::kUnavailable);
        const ChatAppCase& chatApp = kApps[Line];
        const ravel::fixtures::LabDevice source(m_lab->path(), QStringLiteral("source"));
        const ravel::fixtures::LabDevice target(m_lab->path(), QStringLiteral("target"));
        QVERIFY(installOnBoth(chatApp, target));
        QVERIFY(ravel::fixtures::LabChatStore::writeLongChat(source, chatApp.category, "Ines Varga", kSortSpills));
        QVERIFY(backUpApp(chatApp, false));
        const TemporaryFolderAt temporary(SmallDisk::fullFolder());
        const PreviewOutcome outcome = preview(sourceBackup(), chatApp.category);
        QVERIFY(!outcome.shown.contains(chatApp.category));
        QVERIFY(!(outcome.unreadable & chatApp.category));
        const QMap<QString, QByteArray> before = BackupDamage::folderDigest(target.folder());
        TaskProbe probe;
        QVERIFY(startRestore(probe, sourceBackup(), chatApp.bit));
        QVERIFY(probe.waitForEnd());
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FAILED));
        QCOMPARE(probe.failureError(), DEVT_ERR_NO_SPACE);
        QVERIFY(!probe.events().contains(DEVT_EVENT_TRANSFERRING));
        QCOMPARE(BackupDamage::folderDigest(target.folder()), before);
        QVERIFY(targetHasNoLeftovers());
    }

    // SQLite's files for a sort that outgrows memory go into the temporary
    // folder of the moment, readable by this user alone from their creation.
    void sortFilesArePrivateAndInTheTemporaryFolder()
    {
        const ChatAppCase& chatApp = kApps[Line];
        const ravel::fixtures::LabDevice source(m_lab->path(), QStringLiteral("source"));
        const ravel::fixtures::LabDevice target(m_lab->path(), QStringLiteral("target"));
        QVERIFY(installOnBoth(chatApp, target));
        QVERIFY(ravel::fixtures::LabChatStore::writeLongChat(source, chatApp.category, "Ines Varga", kSortSpills));
        QVERIFY(backUpApp(chatApp, false));
        QTemporaryDir folder;
        const TemporaryFolderAt temporary(folder.path());
        std::atomic<bool> done{false};
        int shown = -1;
        std::thread parse([&] {
            shown = previewedMessages(sourceBackup(), chatApp.category, QString());
            done = true;
        });
        // The files are unlinked once open: they are found among the process's descriptors.
        QList<int> modes;
        while (!done) {
            for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
                const QByteArray link = "/proc/self/fd/" + QFile::encodeName(name);
                char target[4096] = {};
                struct stat info {};
                if (::readlink(link.constData(), target, sizeof(target) - 1) > 0
                    && QString::fromUtf8(target).startsWith(folder.path() + QStringLiteral("/ravel-sqlite-"))
                    && ::stat(link.constData(), &info) == 0)
                    modes << int(info.st_mode & 0777);
            }
        }
        parse.join();
        QCOMPARE(shown, kSortSpills);
        QVERIFY(!modes.isEmpty());
        for (int mode : modes)
            QCOMPARE(mode, 0600);
    }

    void onlyPathsInsideTheirDomainAreRestored_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("a file of the domain") << "Library/ChatStorage.sqlite" << true;
        QTest::newRow("a step back that stays inside") << "Media/../ChatStorage.sqlite" << true;
        QTest::newRow("the domain's parent") << ".." << false;
        QTest::newRow("beside the domain") << "../AppDomain-other/x" << false;
        QTest::newRow("climbing out further down") << "Media/../../../etc/x" << false;
        QTest::newRow("climbing out after a dot") << "./../x" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
    }

    // The backup reader drops such rows before a restore sees them, so the
    // restore's own check is asked directly.
    void onlyPathsInsideTheirDomainAreRestored()
    {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        QCOMPARE(ravel::RestorePaths::staysInside(path.toStdString()), inside);
    }
};

QTEST_GUILESS_MAIN(TestDeviceRestore)
#include "tst_devicerestore.moc"
