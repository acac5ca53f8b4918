/*
 * Copies the demo lab that the build writes into a temporary folder, points the simulated device
 * library at it, and runs backups, an encrypted backup, a restore from one phone to the other and
 * per-app parses against its two phones. initTestCase must run first: it starts the library,
 * registers the codec-based file-kind callback, waits for both phones to be announced and sets
 * their pace to zero. The WhatsApp backups land in the shared m_out under each UDID, so
 * transferFromMaraToJonas needs the backup that marasPhoneHoldsBothApps left there and skips
 * without it. The data-driven app test writes into its own temporary folder instead.
 */
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

#include "BackupDecryption.h"
#include "ChatDataSnapshot.h"
#include "DeviceProbes.h"
#include "TestLab.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"
#include "ravel_codec.h"
#include "ravel_device.h"
#include "ravel_device_sim.h"

// These registrations let the custom types travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(devdata_data_category_t)
Q_DECLARE_METATYPE(std::set<int>)
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// The two demo phones' UDIDs serve as simulator keys and as the names of their backup folders
// under the output folder.
const char* const kMara = "00008120-001C3A5E2B91802E";
const char* const kJonas = "00008030-000A4D2C1E3F402E";

// Copies every file, hidden ones included, keeping relative paths: from/a/b.db becomes to/a/b.db,
// with to/a created first. Folders are made only as files need them, so empty folders are not
// copied. It stops and returns false at the first failed mkpath or copy, and QFile::copy also
// fails when the target already exists.
bool copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

// What the media files are, asked of the codec prober: still pictures come in "..._pipe"
// formats, videos in containers.
int kindOfFile(const char* path)
{
    // The -1 goes to the codec library unchanged. A failed create leaves prober null, which skips
    // the open and leaves the kind at NONE.
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    int kind = DEVDATA_MEDIA_NONE;
    if (prober && devcodec_prober_open_file(prober, path)) {
        const QString format = QString::fromUtf8(devcodec_prober_format_name(prober));
        // A picture stream decides first: a format name ending in "_pipe" gives IMAGE and any
        // other gives VIDEO. Only a file with no picture stream can be AUDIO.
        if (devcodec_prober_has_picture(prober))
            kind = format.endsWith(QLatin1String("_pipe")) ? DEVDATA_MEDIA_IMAGE : DEVDATA_MEDIA_VIDEO;
        else if (devcodec_prober_has_audio(prober))
            kind = DEVDATA_MEDIA_AUDIO;
        // The close happens only after a successful open, while the release below runs on every
        // path.
        devcodec_prober_close(prober);
    }
    devcodec_prober_release(prober);
    return kind;
}

// Turns a brace list of C strings into the vector type of the "chats" column, so a row can be
// written as names({"a", "b"}).
std::vector<std::string> names(std::initializer_list<const char*> list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

} // namespace

// The demo lab that the build writes: its devices back up, restore and parse like any.
class TestDemoLab : public QObject
{
    Q_OBJECT

private:
    // m_lab holds the copied demo lab for the whole run, and m_out collects the backups that later
    // tests reuse.
    QTemporaryDir m_lab;
    QTemporaryDir m_out;
    // Filled once from the announcements. value() gives null for a UDID that was not announced.
    QHash<QString, devt_device_private*> m_devices;

    // Runs one backup to its end with the given app mask and password, always with
    // DEVT_BACKUP_KEEP_PASSWORD, into m_out unless a folder is given.
    bool backUp(const char* udid, int apps, const QByteArray& password, TaskProbe& probe,
                const QString& folder = QString())
    {
        probe.setPassword(password);
        return probe.runBackup(m_devices.value(QString::fromLatin1(udid)), folder.isEmpty() ? m_out.path() : folder,
                               apps, DEVT_BACKUP_KEEP_PASSWORD);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(copyFolder(QStringLiteral(PARLOWE_DEMO_LAB_DIR), m_lab.path()), "the demo lab was not built");
        QVERIFY(TestLab::startLibrary());
        // The lab is set only after the library has started, and it replaces the work folder's lab
        // with the copy.
        QVERIFY(devt_sim_set_lab(m_lab.path().toUtf8().constData()));
        // From here on, the chat-data library asks kindOfFile what each media file is.
        devdata_set_file_type_parse_callback(&kindOfFile, nullptr);
        // Waits for two announcements. Both UDIDs must be among them, or the pace calls below
        // fail.
        m_devices = MonitorProbe::announced(2);
        QCOMPARE(m_devices.size(), 2);
        QVERIFY(devt_sim_set_pace(kMara, 0));
        QVERIFY(devt_sim_set_pace(kJonas, 0));
    }

    void marasPhoneHoldsBothApps()
    {
        TaskProbe probe;
        // A plain backup of both apps must finish. The parse then finds 7 WhatsApp chats, the
        // emoji name intact, and 4 Business chats.
        QVERIFY(backUp(kMara, DEVT_APP_WHATSAPP | DEVT_APP_WHATSAPP_BUSINESS, QByteArray(), probe));
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
        const QString backup = QDir(m_out.path()).filePath(QString::fromLatin1(kMara));
        const QStringList whatsApp = TestLab::parsedChatNames(backup, DEVDATA_CATEGORY_WHATSAPP);
        QCOMPARE(whatsApp.size(), 7);
        QVERIFY(whatsApp.contains(QStringLiteral("Hiking Crew 🥾")));
        QCOMPARE(TestLab::parsedChatNames(backup, DEVDATA_CATEGORY_WHATSAPP_BUSINESS).size(), 4);
    }

    void jonassPhoneMakesEncryptedBackups()
    {
        TaskProbe probe;
        QVERIFY(backUp(kJonas, DEVT_APP_WHATSAPP, "demo1234", probe));
        // The first event asking for a password shows that the phone makes encrypted backups.
        // Opening without the password then fails but still reports the backup as encrypted.
        QCOMPARE(probe.events().first(), int(DEVT_EVENT_NEED_PASSWORD));
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
        ravel::BackupReader reader;
        QVERIFY(!reader.open(QDir(m_out.path()).filePath(QString::fromLatin1(kJonas)).toStdString()));
        QVERIFY(reader.isEncrypted());
    }

    void transferFromMaraToJonas()
    {
        const QString backup = QDir(m_out.path()).filePath(QString::fromLatin1(kMara));
        if (!QFileInfo::exists(backup))
            QSKIP("needs the backup of marasPhoneHoldsBothApps");
        // Restores Mara's backup onto Jonas's phone with an empty password and WhatsApp only.
        devt_backup_private* task = devt_backup_new(m_devices.value(QString::fromLatin1(kJonas)));
        TaskProbe probe;
        QVERIFY(devt_backup_start_recovery(task, backup.toUtf8().constData(), "", DEVT_APP_WHATSAPP,
                                           &TaskProbe::progressCallback, &TaskProbe::eventCallback, &probe));
        QVERIFY(probe.waitForEnd());
        // The task is released only after waitForEnd has returned.
        devt_backup_release(task);
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
        const QString store = QDir(m_lab.path()).filePath(
            QStringLiteral("Jonass-iPhone/AppDomainGroup-group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite"));
        QVERIFY(TestLab::chatNamesIn(store).contains(QStringLiteral("Lena Hartmann")));
        // Seven is the WhatsApp chat count that Mara's backup parsed to in
        // marasPhoneHoldsBothApps.
        QCOMPARE(TestLab::chatNamesIn(store).size(), 7);
    }

    // Each row names the phone, app mask, parse category, password (empty for a plain backup), the
    // expected sorted chat names, and the exact set of attachment kinds across those chats.
    // Viber's set is LINE's plus links.
    void otherAppsParseWithTheirChatsAndMedia_data()
    {
        QTest::addColumn<QByteArray>("udid");
        QTest::addColumn<int>("app");
        QTest::addColumn<devdata_data_category_t>("category");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<std::vector<std::string>>("chats");
        QTest::addColumn<std::set<int>>("kinds");
        const std::set<int> lineKinds = {DEVDATA_FILE_IMAGE,   DEVDATA_FILE_VIDEO,      DEVDATA_FILE_AUDIO,
                                         DEVDATA_FILE_STICKER, DEVDATA_FILE_DOCUMENT,   DEVDATA_FILE_CONTACT,
                                         DEVDATA_FILE_LOCATION, DEVDATA_FILE_VOICE_CALL, DEVDATA_FILE_VIDEO_CALL};
        std::set<int> viberKinds = lineKinds;
        viberKinds.insert(DEVDATA_FILE_LINK);
        QTest::newRow("LINE on Mara's iPhone")
            << QByteArray(kMara) << int(DEVT_APP_LINE) << DEVDATA_CATEGORY_LINE << QByteArray()
            << names({"Emi Kobayashi", "Japan Trip 🌸", "Kenji Morita"}) << lineKinds;
        QTest::newRow("Viber on Mara's iPhone")
            << QByteArray(kMara) << int(DEVT_APP_VIBER) << DEVDATA_CATEGORY_VIBER << QByteArray()
            << names({"Ivana Horvat", "Milena Petrović", "Petrović Family 🌍"}) << viberKinds;
        // Kik keeps no kind of file: stickers are pictures to the prober. Its
        // links are sent as words.
        QTest::newRow("Kik on Jonas's iPhone")
            << QByteArray(kJonas) << int(DEVT_APP_KIK) << DEVDATA_CATEGORY_KIK << QByteArray("demo1234")
            << names({"Board Game Night 🎲", "Finn Hale", "Nadia Rahimi"})
            << std::set<int>{DEVDATA_FILE_IMAGE, DEVDATA_FILE_VIDEO};
    }

    void otherAppsParseWithTheirChatsAndMedia()
    {
        QFETCH(QByteArray, udid);
        QFETCH(int, app);
        QFETCH(devdata_data_category_t, category);
        QFETCH(QByteArray, password);
        QFETCH(std::vector<std::string>, chats);
        QFETCH(std::set<int>, kinds);
        QTemporaryDir out;
        TaskProbe probe;
        QVERIFY(backUp(udid.constData(), app, password, probe, out.path()));
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
        std::string backup = QDir(out.path()).filePath(QString::fromLatin1(udid)).toStdString();
        // An encrypted backup is decrypted into out/plain first, and the parse reads that copy.
        if (!password.isEmpty()) {
            const std::string plain = out.filePath(QStringLiteral("plain")).toStdString();
            QVERIFY(BackupDecryption::run(backup, password.toStdString(), plain, category));
            backup = plain;
        }

        const ChatDataSnapshot snapshot = ChatDataSnapshot::parse(backup, category);
        // The names must match the expected list exactly, order included.
        QCOMPARE(snapshot.chatNames(category), chats);
        std::set<int> found;
        for (const std::string& name : chats) {
            const SnapshotChat* chat = snapshot.chat(category, name);
            QVERIFY(chat);
            // Each chat needs messages from both sides: at least one fromMe and at least one not.
            const auto mine = std::count_if(chat->messages.begin(), chat->messages.end(),
                                            [](const SnapshotMessage& message) { return message.fromMe; });
            QVERIFY2(mine > 0 && size_t(mine) < chat->messages.size(), name.c_str());
            for (const SnapshotMessage& message : chat->messages) {
                if (!message.hasAttachment)
                    continue;
                const int type = message.attachment.type;
                found.insert(type);
                // Every photo, video, voice note and document came along in the backup.
                if (type == DEVDATA_FILE_IMAGE || type == DEVDATA_FILE_VIDEO || type == DEVDATA_FILE_AUDIO
                    || type == DEVDATA_FILE_DOCUMENT)
                    QVERIFY2(QFileInfo::exists(QString::fromStdString(message.attachment.localPath)),
                             message.attachment.relativePath.c_str());
            }
        }
        // Set equality fails on a missing kind and on an extra one alike.
        QCOMPARE(found, kinds);
    }
};

QTEST_GUILESS_MAIN(TestDemoLab)
#include "tst_demolab.moc"
