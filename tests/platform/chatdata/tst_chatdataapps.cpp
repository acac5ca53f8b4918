// LINE, Viber and Kik: backups written through the apps' store writers, read
// back through the devdata_ calls alone.

#include "AppChatFixture.h"
#include "BackupDecryption.h"
#include "ChatDataSnapshot.h"
#include "EventWait.h"
#include "ravel_chat_data.h"

#include <sqlite3.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QDateTime>
#include <QtTest>

#include <map>
#include <set>

// QTest columns and QFETCH need a registered metatype, so devdata_data_category_t can be used
// directly as a row value.
Q_DECLARE_METATYPE(devdata_data_category_t)

namespace {

using Kind = AppChatFixture::Kind;

// Every app category joined into one mask. The shared backup is written and parsed with all five
// apps at once.
const devdata_data_category_t kAllApps = DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS
    | DEVDATA_CATEGORY_KIK | DEVDATA_CATEGORY_VIBER | DEVDATA_CATEGORY_LINE;

// An unreadable file yields "<missing>", so it fails the comparison against the fixture's bytes
// instead of matching an empty expectation.
QByteArray fileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The test's stand-in for the codec prober: the fixture's media files say what they are.
int kindOfFile(const char* path)
{
    // Registered as the file-type callback in initTestCase. It sorts fixture media by their
    // leading text: a file starting with "video:" is DEVDATA_MEDIA_VIDEO, and anything without a
    // known prefix is DEVDATA_MEDIA_NONE.
    const QByteArray bytes = fileBytes(path);
    if (bytes.startsWith("image:"))
        return DEVDATA_MEDIA_IMAGE;
    if (bytes.startsWith("video:"))
        return DEVDATA_MEDIA_VIDEO;
    return bytes.startsWith("audio:") ? DEVDATA_MEDIA_AUDIO : DEVDATA_MEDIA_NONE;
}

QJsonObject jsonOf(const std::string& content)
{
    // Text that is not a JSON object gives an empty object. Its value() lookups then read as "" or
    // 0, so the field comparisons fail rather than throw.
    return QJsonDocument::fromJson(QByteArray::fromStdString(content)).object();
}

// Matches on exact equality of realDate and returns the first hit, or nullptr. Callers use nullptr
// both as a failure and, for kinds an app lacks, as the expected outcome.
const SnapshotMessage* messageAt(const SnapshotChat& chat, double date)
{
    for (const SnapshotMessage& message : chat.messages) {
        if (message.realDate == date)
            return &message;
    }
    return nullptr;
}

// The attachment type each app's messages of a kind read as; -1 for kinds the app does not have.
int expectedType(devdata_data_category_t app, Kind kind)
{
    const bool kik = app == DEVDATA_CATEGORY_KIK;
    switch (kind) {
    case Kind::Image: return DEVDATA_FILE_IMAGE;
    case Kind::Video: return DEVDATA_FILE_VIDEO;
    case Kind::Sticker: return kik ? DEVDATA_FILE_IMAGE : DEVDATA_FILE_STICKER;  // Kik keeps no kind: the file tells
    case Kind::Link: return app == DEVDATA_CATEGORY_LINE || kik ? -1 : DEVDATA_FILE_LINK;  // Kik sends links as words
    case Kind::Voice: return kik ? -1 : DEVDATA_FILE_AUDIO;
    case Kind::Document: return kik ? -1 : DEVDATA_FILE_DOCUMENT;
    case Kind::Contact: return kik ? -1 : DEVDATA_FILE_CONTACT;
    case Kind::Location: return kik ? -1 : DEVDATA_FILE_LOCATION;
    case Kind::VoiceCall: return kik ? -1 : DEVDATA_FILE_VOICE_CALL;
    case Kind::VideoCall: return kik ? -1 : DEVDATA_FILE_VIDEO_CALL;
    default: return -1;
    }
}

// Shared rows for the data functions of the per-app tests. These cover only LINE, Viber and Kik,
// not the WhatsApp categories.
void addAppRows()
{
    QTest::addColumn<devdata_data_category_t>("app");
    QTest::newRow("LINE") << DEVDATA_CATEGORY_LINE;
    QTest::newRow("Viber") << DEVDATA_CATEGORY_VIBER;
    QTest::newRow("Kik") << DEVDATA_CATEGORY_KIK;
}

// Unlike scan in the scanner test, this helper ignores every return value. After the wait, it
// counts whatever the array holds, so a refused scan counts as 0 found.
size_t countFound(const std::string& folder, devdata_data_category_t categories)
{
    devdata_scanner_t* scanner = devdata_scanner_new();
    devdata_backup_info_array_t* found = devdata_backup_info_array_new();
    bool finished = false;
    devdata_scanner_set_scan_options(scanner, categories);
    devdata_scanner_start_scan_backup(scanner, found, folder.c_str(), 0);
    static_cast<void>(EVENTUALLY(devdata_scanner_is_finished(scanner, &finished) && finished));
    const size_t count = devdata_backup_info_array_get_count(found);
    devdata_backup_info_array_release(found);
    devdata_scanner_release(scanner);
    return count;
}

void execute(const std::string& database, const char* sql)
{
    sqlite3* handle = nullptr;
    // sqlite3_exec runs the statements in order and stops at the first one that fails, which is
    // why the rows below can fall back partway through. Errors are not reported.
    if (sqlite3_open(database.c_str(), &handle) == SQLITE_OK)
        sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
    // sqlite3_open can hand back a handle even when it fails, so the handle is closed on both
    // paths. sqlite3_close accepts null.
    sqlite3_close(handle);
}

} // namespace

// The plain all-app backup and its parsed snapshot are built once in initTestCase. Most slots only
// read m_snapshot; the tests that need other backups build them in their own temporary folders.
class TestChatDataApps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsChatsAndSenders_data() { addAppRows(); }
    void readsChatsAndSenders();
    void readsAttachmentsOfEachKind_data() { addAppRows(); }
    void readsAttachmentsOfEachKind();
    void keepsFilesInsideTheBackup_data()
    {
        // Kik names its files by content ids the writer makes; its own case is
        // among the public-schema tests.
        QTest::addColumn<devdata_data_category_t>("app");
        QTest::newRow("LINE") << DEVDATA_CATEGORY_LINE;
        QTest::newRow("Viber") << DEVDATA_CATEGORY_VIBER;
    }
    void keepsFilesInsideTheBackup();
    void listsTheAppFiles_data() { addAppRows(); }
    void listsTheAppFiles();
    void reportsEachAppUnderItsOwnCategory();
    void findsBackupsByTheirApps();
    void decryptedBackupParsesLikePlainOne();
    void toleratesOlderAndDamagedDatabases_data();
    void toleratesOlderAndDamagedDatabases();
    void datesReadInLocalTimeAcrossTheClocksChanges();

private:
    // Finds a chat by app and name in the shared snapshot. The pointer refers into m_snapshot and
    // stays valid for the whole run.
    const SnapshotChat* chat(devdata_data_category_t app, const std::string& name) const
    {
        return m_snapshot.chat(app, name);
    }

    // Holds the plain backup, and the encrypted and decrypted ones made later, until the test case
    // ends.
    QTemporaryDir m_work;
    std::string m_plain;
    ChatDataSnapshot m_snapshot;
    // Used to write the encrypted backup and again to decrypt it with the same password.
    const ravel::BackupEncryption m_encryption{"open sesame", 1000, 10};
};

void TestChatDataApps::initTestCase()
{
    QVERIFY(m_work.isValid());
    // The callback must be in place before the parse below, because attachment kinds are decided
    // while parsing.
    devdata_set_file_type_parse_callback(&kindOfFile, nullptr);
    m_plain = m_work.filePath("plain").toStdString();
    std::string error;
    QVERIFY2(AppChatFixture::write(m_plain, kAllApps, nullptr, error), error.c_str());
    m_snapshot = ChatDataSnapshot::parse(m_plain, kAllApps);
    QVERIFY(m_snapshot.started);
    QVERIFY(m_snapshot.finished);
}

void TestChatDataApps::readsChatsAndSenders()
{
    QFETCH(devdata_data_category_t, app);
    const AppChatFixture::People people = AppChatFixture::peopleOf(app);
    const SnapshotChat* partner = chat(app, people.partner.name);
    QVERIFY(partner);
    QVERIFY(!partner->group);
    QVERIFY(!partner->deleted);

    const SnapshotMessage* first = messageAt(*partner, AppChatFixture::firstTextDate());
    QVERIFY(first);
    QCOMPARE(first->text, std::string(AppChatFixture::kHtmlText));
    QCOMPARE(first->contactName, people.partner.name);
    QVERIFY(!first->fromMe);
    QVERIFY(!first->hasAttachment);
    QVERIFY(!first->abnormal);
    // Viber keeps the seconds of its dates; the other apps show minutes.
    QCOMPARE(first->date, std::string(app == DEVDATA_CATEGORY_VIBER ? "03-05-2024 09:07:31" : "03-05-2024 09:07"));
    // first must be the chat's first element, which shows that messages come in time order.
    QCOMPARE(&*partner->messages.begin(), first);  // in time order

    const SnapshotMessage* reply = messageAt(*partner, AppChatFixture::replyDate());
    QVERIFY(reply);
    QVERIFY(reply->fromMe);
    // Messages from the device owner carry no contact name.
    QCOMPARE(reply->contactName, std::string());
    QCOMPARE(reply->text, "Hi " + people.partner.name + "!");

    const SnapshotChat* group = chat(app, people.groupName);
    QVERIFY(group);
    QVERIFY(group->group);
    // Two messages from members, then one system event, marked abnormal, whose text names who
    // added whom.
    QCOMPARE(group->messages.size(), size_t(3));
    QCOMPARE(group->messages[0].contactName, people.memberA.name);
    QCOMPARE(group->messages[0].text, std::string("Dinner at 8?"));
    QCOMPARE(group->messages[1].contactName, people.memberB.name);
    QCOMPARE(group->messages[1].date,
             std::string(app == DEVDATA_CATEGORY_VIBER ? "03-06-2024 18:31:20" : "03-06-2024 18:31"));
    QVERIFY(!group->messages[1].abnormal);
    QVERIFY(group->messages[2].abnormal);
    QCOMPARE(group->messages[2].text, people.memberA.name + " added " + people.memberB.name);
    // None of these apps stars messages.
    for (const SnapshotMessage& message : group->messages)
        QVERIFY(!message.starred);
}

// Walks the fixture script and looks up, in the partner chat, the message at each scripted date.
// The expected type, file and content are then checked against what the app can keep.
void TestChatDataApps::readsAttachmentsOfEachKind()
{
    QFETCH(devdata_data_category_t, app);
    const SnapshotChat* partner = chat(app, AppChatFixture::peopleOf(app).partner.name);
    QVERIFY(partner);
    for (const AppChatFixture::Scripted& scripted : AppChatFixture::script()) {
        const SnapshotMessage* message = messageAt(*partner, scripted.date);
        int type = expectedType(app, scripted.kind);
        // This check has to come before the type < 0 check. expectedType gives -1 for Kik links,
        // yet Kik still has the message, as plain text with the link in it.
        if (app == DEVDATA_CATEGORY_KIK && scripted.kind == Kind::Link) {
            QVERIFY(message && !message->hasAttachment);
            QCOMPARE(message->text, std::string("Look: https://example.org/page"));
            continue;
        }
        if (type < 0) {
            QVERIFY(!message);
            continue;
        }
        // Kik's database does not say what a file is, and without the file nothing does.
        if (app == DEVDATA_CATEGORY_KIK && !scripted.fileName.empty() && !scripted.stored)
            type = DEVDATA_FILE_OTHER;
        // LINE keeps stickers in shared sticker packages, not with the message.
        const bool stored = scripted.stored && !(app == DEVDATA_CATEGORY_LINE && scripted.kind == Kind::Sticker);
        // Failure label built from the kind's number and the file name, so a failing row shows
        // which scripted entry broke.
        const QByteArray where = QByteArray::number(static_cast<int>(scripted.kind)) + " " + scripted.fileName.c_str();
        QVERIFY2(message && message->hasAttachment, where);
        QCOMPARE(message->fromMe, !scripted.fromPartner);
        QCOMPARE(message->attachment.type, type);
        // A stored file must have a local copy with the fixture's exact bytes. Anything not stored
        // must have an empty local path.
        if (stored)
            QCOMPARE(fileBytes(message->attachment.localPath),
                     QByteArray::fromStdString(AppChatFixture::mediaBytes(scripted.kind, scripted.fileName)));
        else
            QCOMPARE(message->attachment.localPath, std::string());

        const QJsonObject content = jsonOf(message->attachment.content);
        switch (scripted.kind) {
        // An image missing from the backup still keeps its relative path, so a reader can tell
        // where the file belonged.
        case Kind::Image:
            // Kik has no captions: the body of a picture is its content id, never shown.
            if (scripted.stored)
                QCOMPARE(message->text, std::string(app == DEVDATA_CATEGORY_KIK ? "" : "Sunset"));
            else
                QVERIFY2(!message->attachment.relativePath.empty(), "a missing file keeps its place");
            break;
        case Kind::Voice:
            QCOMPARE(content.value("identifier").toString(), QString("RavelChatData"));
            QCOMPARE(content.value("duration").toInt(), 7000);
            break;
        case Kind::Document: QCOMPARE(message->attachment.fileName, std::string("Report 2024.pdf")); break;
        case Kind::Contact:
            QCOMPARE(content.value("identifier").toString(), QString("RavelChatData"));
            QCOMPARE(content.value("contactName").toString(), QString("Bob Stone"));
            QCOMPARE(content.value("contactNumber").toString(), QString("4915199999"));
            break;
        case Kind::Location:
            QCOMPARE(content.value("identifier").toString(), QString("RavelChatData"));
            QCOMPARE(content.value("text").toString(), QString("Brandenburg Gate\n52.516275, 13.377704"));
            break;
        case Kind::Link: QCOMPARE(message->attachment.content, std::string("https://example.org/page")); break;
        default: break;
        }
    }
}

// Searches every chat of the app for the message whose attachment path climbs out of the backup;
// the last match wins. That message must still be listed, but with both of its paths empty. No
// listed file may contain "..".
void TestChatDataApps::keepsFilesInsideTheBackup()
{
    QFETCH(devdata_data_category_t, app);
    const SnapshotResult* result = m_snapshot.result(app);
    QVERIFY(result);
    const SnapshotMessage* climbing = nullptr;
    for (const SnapshotChat& chat : result->chats) {
        for (const SnapshotMessage& message : chat.messages) {
            if (message.text == AppChatFixture::kClimbingText)
                climbing = &message;
        }
    }
    // The message stays, without the path that leaves the backup.
    QVERIFY(climbing);
    QVERIFY(climbing->hasAttachment);
    QCOMPARE(climbing->attachment.relativePath, std::string());
    QCOMPARE(climbing->attachment.localPath, std::string());
    for (const SnapshotFile& file : result->files)
        QVERIFY2(file.relativePath.find("..") == std::string::npos, file.relativePath.c_str());
}

void TestChatDataApps::listsTheAppFiles()
{
    QFETCH(devdata_data_category_t, app);
    const SnapshotResult* result = m_snapshot.result(app);
    QVERIFY(result);
    // operator[] creates an empty vector for a type with no files, so the size checks of 0 below
    // need no guard. count() is used where such a creation would hide an absence.
    std::map<int, std::vector<SnapshotFile>> byType;
    for (const SnapshotFile& file : result->files)
        byType[file.type].push_back(file);
    // The photo and the one missing from the backup; Kik's sticker is a picture
    // too, and its files missing from the backup (the one of unknown kind and
    // the one that would climb out elsewhere) are other files.
    QCOMPARE(byType[DEVDATA_FILE_IMAGE].size(), size_t(2));
    QCOMPARE(byType[DEVDATA_FILE_OTHER].size(), size_t(app == DEVDATA_CATEGORY_KIK ? 2 : 0));
    QCOMPARE(byType[DEVDATA_FILE_VIDEO].size(), size_t(1));
    QCOMPARE(fileBytes(byType[DEVDATA_FILE_VIDEO][0].localPath),
             QByteArray::fromStdString(AppChatFixture::mediaBytes(Kind::Video, "clip.mp4")));
    QCOMPARE(byType.count(DEVDATA_FILE_LOCATION), size_t(0));
    QCOMPARE(byType.count(DEVDATA_FILE_VOICE_CALL), size_t(0));
    if (app != DEVDATA_CATEGORY_KIK) {
        QCOMPARE(byType[DEVDATA_FILE_DOCUMENT].size(), size_t(1));
        QCOMPARE(byType[DEVDATA_FILE_DOCUMENT][0].fileName, std::string("Report 2024.pdf"));
        QCOMPARE(byType[DEVDATA_FILE_CONTACT].size(), size_t(1));
        QCOMPARE(byType[DEVDATA_FILE_CONTACT][0].content, std::string("4915199999"));
    }
}

void TestChatDataApps::reportsEachAppUnderItsOwnCategory()
{
    // Results must come in this fixed order, one per app, matching the order of
    // m_snapshot.results.
    const devdata_data_category_t order[] = {DEVDATA_CATEGORY_WHATSAPP, DEVDATA_CATEGORY_WHATSAPP_BUSINESS,
                                             DEVDATA_CATEGORY_KIK, DEVDATA_CATEGORY_VIBER, DEVDATA_CATEGORY_LINE};
    QCOMPARE(m_snapshot.results.size(), size_t(5));
    // Maps each app's partner and group names to that app. A chat listed under any other category
    // then fails the comparison, while chats with names outside this map are not checked.
    std::map<std::string, devdata_data_category_t> owner;
    for (devdata_data_category_t app : order) {
        const AppChatFixture::People people = AppChatFixture::peopleOf(app);
        owner[people.partner.name] = app;
        owner[people.groupName] = app;
    }
    for (size_t i = 0; i < m_snapshot.results.size(); ++i) {
        const SnapshotResult& result = m_snapshot.results[i];
        QCOMPARE(result.category, order[i]);
        std::set<std::string> names;
        for (const SnapshotChat& chat : result.chats) {
            const auto found = owner.find(chat.name);
            if (found != owner.end())
                QCOMPARE(found->second, result.category);
            names.insert(chat.name);
        }
        const AppChatFixture::People people = AppChatFixture::peopleOf(result.category);
        QVERIFY(names.count(people.partner.name));
        QVERIFY(names.count(people.groupName));
    }

    // Asking for one app gives that app alone.
    const ChatDataSnapshot viber = ChatDataSnapshot::parse(m_plain, DEVDATA_CATEGORY_VIBER);
    QCOMPARE(viber.results.size(), size_t(1));
    QVERIFY(viber.results[0] == *m_snapshot.result(DEVDATA_CATEGORY_VIBER));
}

// A backup holding only LINE data is found for LINE and for no other app. The all-app backup is
// found for Kik. Parsing the LINE-only backup for Kik does not even start.
void TestChatDataApps::findsBackupsByTheirApps()
{
    QTemporaryDir work;
    const std::string lineOnly = work.filePath("line").toStdString();
    std::string error;
    QVERIFY2(AppChatFixture::write(lineOnly, DEVDATA_CATEGORY_LINE, nullptr, error), error.c_str());
    QCOMPARE(countFound(lineOnly, DEVDATA_CATEGORY_LINE), size_t(1));
    QCOMPARE(countFound(lineOnly, DEVDATA_CATEGORY_KIK | DEVDATA_CATEGORY_VIBER | DEVDATA_CATEGORY_WHATSAPP),
             size_t(0));
    QCOMPARE(countFound(m_plain, DEVDATA_CATEGORY_KIK), size_t(1));
    const ChatDataSnapshot none = ChatDataSnapshot::parse(lineOnly, DEVDATA_CATEGORY_KIK);
    QVERIFY(!none.started);
}

void TestChatDataApps::decryptedBackupParsesLikePlainOne()
{
    const std::string encrypted = m_work.filePath("encrypted").toStdString();
    std::string error;
    QVERIFY2(AppChatFixture::write(encrypted, kAllApps, &m_encryption, error), error.c_str());
    // The encrypted backup cannot be parsed, since parsing does not start, but a scan still finds
    // it for LINE.
    QVERIFY(!ChatDataSnapshot::parse(encrypted, DEVDATA_CATEGORY_LINE).started);
    QCOMPARE(countFound(encrypted, DEVDATA_CATEGORY_LINE), size_t(1));

    const devdata_data_category_t apps = DEVDATA_CATEGORY_KIK | DEVDATA_CATEGORY_VIBER | DEVDATA_CATEGORY_LINE;
    const std::string decrypted = m_work.filePath("decrypted").toStdString();
    QVERIFY(BackupDecryption::run(encrypted, m_encryption.password, decrypted, apps));
    const ChatDataSnapshot fromDecrypted = ChatDataSnapshot::parse(decrypted, kAllApps);
    QVERIFY(fromDecrypted.finished);
    QCOMPARE(fromDecrypted.results.size(), size_t(3));  // only the decrypted apps' domains were written

    // Each snapshot is taken relative to its own backup folder, and each decrypted app's result
    // must then equal the plain one. The failure message carries the category number.
    const ChatDataSnapshot plain = m_snapshot.relativeTo(m_plain);
    const ChatDataSnapshot other = fromDecrypted.relativeTo(decrypted);
    for (const SnapshotResult& result : other.results)
        QVERIFY2(result == *plain.result(result.category), QByteArray::number(qulonglong(result.category)));
}

void TestChatDataApps::toleratesOlderAndDamagedDatabases_data()
{
    QTest::addColumn<devdata_data_category_t>("app");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("readable");
    // Each row gives an app, the SQL run on its database after writing (or "garbage"), and whether
    // one result must still come back.
    QTest::newRow("LINE without groups, members or metadata")
        << DEVDATA_CATEGORY_LINE
        << "DROP TABLE ZUNIFIEDGROUP; DROP TABLE Z_1MEMBERS; ALTER TABLE ZMESSAGE DROP COLUMN ZCONTENTMETADATA;"
           " ALTER TABLE ZCHAT DROP COLUMN ZLASTUPDATED;"
        << true;
    // Older versions keep group names in Line.sqlite (the statements stop at
    // the first that does not apply to the database at hand).
    QTest::newRow("LINE with its groups in Line.sqlite")
        << DEVDATA_CATEGORY_LINE
        << "CREATE TABLE ZGROUP (Z_PK INTEGER PRIMARY KEY, ZID VARCHAR, ZNAME VARCHAR);"
           " INSERT INTO ZGROUP (ZID, ZNAME) VALUES ('c120363041234567890', 'LINE Circle');"
           " DROP TABLE ZUNIFIEDGROUP;"
        << true;
    // Without its places or files, or Kik without the table filing messages
    // under chats or its attachments, a version is named (tst_chatdatacheck):
    // rows or files would be lost.
    QTest::newRow("Viber without calls, states or details")
        << DEVDATA_CATEGORY_VIBER
        << "DROP TABLE ZRECENT; ALTER TABLE ZVIBERMESSAGE DROP COLUMN ZMETADATA;"
           " ALTER TABLE ZVIBERMESSAGE DROP COLUMN ZSTATE; DROP TABLE ZPHONENUMBER;"
        << true;
    QTest::newRow("Viber without system or call types")
        << DEVDATA_CATEGORY_VIBER
        << "ALTER TABLE ZVIBERMESSAGE DROP COLUMN ZSYSTEMTYPE; ALTER TABLE ZVIBERMESSAGE DROP COLUMN ZCALLTYPE;"
        << true;
    QTest::newRow("Viber with undecodable details")
        << DEVDATA_CATEGORY_VIBER
        << "UPDATE ZVIBERMESSAGE SET ZMETADATA = '{\"fileInfo\": [' WHERE ZMETADATA IS NOT NULL;"
        << true;
    // A Kik database without its message table gives no result, yet the parse still starts and
    // finishes.
    QTest::newRow("Kik without messages") << DEVDATA_CATEGORY_KIK << "DROP TABLE ZKIKMESSAGE;" << false;
    // Names that, put into the message query as they stand, would join every
    // message to an empty table and so hide them all.
    QTest::newRow("Kik with a hostile table name")
        << DEVDATA_CATEGORY_KIK
        << "CREATE TABLE Z_0 (Z_0CHAT INTEGER);"
           " CREATE TABLE \"Z_0 j ON 1 = 1 --MESSAGES\" (Z_0CHAT INTEGER, Z_0MESSAGES INTEGER);"
        << true;
    QTest::newRow("Kik with a hostile column name")
        << DEVDATA_CATEGORY_KIK
        << "CREATE TABLE Z_0MESSAGES (Z_0CHATX INTEGER, Z_0MESSAGES INTEGER,"
           " \"Z_0CHATX FROM ZKIKMESSAGE m JOIN Z_0MESSAGES j ON 0 --CHAT\" INTEGER);"
        << true;
    // "garbage" is a marker the edit lambda handles itself: it overwrites the database with 4096
    // filler bytes instead of running SQL.
    QTest::newRow("LINE damaged") << DEVDATA_CATEGORY_LINE << "garbage" << false;
}

void TestChatDataApps::toleratesOlderAndDamagedDatabases()
{
    QFETCH(devdata_data_category_t, app);
    QFETCH(QString, change);
    QFETCH(bool, readable);
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    const QByteArray sql = change.toUtf8();
    // The fixture calls edit with the app's database path after writing it, so each change lands
    // in the backup before parsing.
    auto edit = [&sql](const std::string& path) {
        if (sql == "garbage") {
            QFile file(QString::fromStdString(path));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(QByteArray(4096, '\x5a'));
        } else {
            execute(path, sql.constData());
        }
    };
    std::string error;
    QVERIFY2(AppChatFixture::write(folder, app, nullptr, error, edit), error.c_str());
    const ChatDataSnapshot snapshot = ChatDataSnapshot::parse(folder, app);
    QVERIFY(snapshot.started);
    QVERIFY(snapshot.finished);
    // A readable row gives exactly one result; an unreadable one gives none, though the parse
    // still starts and finishes.
    QCOMPARE(snapshot.results.size(), size_t(readable ? 1 : 0));
    if (!readable)
        return;
    const AppChatFixture::People people = AppChatFixture::peopleOf(app);
    const SnapshotChat* partner = snapshot.chat(app, people.partner.name);
    QVERIFY(partner);
    const SnapshotMessage* first = messageAt(*partner, AppChatFixture::firstTextDate());
    QVERIFY(first);
    QCOMPARE(first->text, std::string(AppChatFixture::kHtmlText));
    QCOMPARE(first->contactName, people.partner.name);
    const SnapshotMessage* reply = messageAt(*partner, AppChatFixture::replyDate());
    QVERIFY(reply);
    QVERIFY(reply->fromMe);
    // Only the row that creates ZGROUP expects the group's chat to be found through Line.sqlite.
    if (change.contains("ZGROUP ("))
        QVERIFY(snapshot.chat(app, people.groupName));
}


// A year of messages every 2 h 15 min 23 s, read one after the other: each
// date's text is the machine's local time, on the days the clocks change too.
void TestChatDataApps::datesReadInLocalTimeAcrossTheClocksChanges()
{
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    // From 2024-03-01 00:00 UTC, in seconds since 2001.
    const QByteArray sql = "CREATE TEMP TABLE copied AS SELECT * FROM ZWAMESSAGE WHERE ZTEXT = '"
        + QByteArray(AppChatFixture::kHtmlText).replace("'", "''") + "' LIMIT 1; UPDATE copied SET Z_PK = NULL;"
        " WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3999)"
        " INSERT INTO ZWAMESSAGE SELECT copied.* FROM copied, n;"
        " UPDATE ZWAMESSAGE SET ZTEXT = 'day ' || Z_PK, ZMESSAGEDATE = 730944000 + (Z_PK - (SELECT MIN(Z_PK) FROM"
        " ZWAMESSAGE WHERE ZTEXT = '" + QByteArray(AppChatFixture::kHtmlText).replace("'", "''") + "')) * 8123"
        " WHERE Z_PK > (SELECT MIN(Z_PK) FROM ZWAMESSAGE WHERE ZTEXT = '"
        + QByteArray(AppChatFixture::kHtmlText).replace("'", "''") + "');";
    std::string error;
    QVERIFY2(AppChatFixture::write(folder, DEVDATA_CATEGORY_WHATSAPP, nullptr, error,
                                   [&sql](const std::string& path) { execute(path, sql.constData()); }),
             error.c_str());
    const ChatDataSnapshot snapshot = ChatDataSnapshot::parse(folder, DEVDATA_CATEGORY_WHATSAPP);
    // One WhatsApp result is expected. Its chats are searched for the renamed messages.
    QCOMPARE(snapshot.results.size(), size_t(1));
    int dated = 0;
    for (const SnapshotChat& chat : snapshot.results[0].chats) {
        for (const SnapshotMessage& message : chat.messages) {
            // rfind with position 0 tests whether the text starts with "day ".
            if (message.text.rfind("day ", 0) != 0)
                continue;
            ++dated;
            // realDate counts seconds since the Unix epoch. Floored and formatted in local time,
            // it must give exactly the parser's minute text, including on days when the clocks
            // change.
            const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(std::floor(message.realDate)));
            QCOMPARE(QString::fromStdString(message.date), local.toString("MM-dd-yyyy hh:mm"));
        }
    }
    // At least 4000 is required, not exactly 4000, because the update also renames any fixture
    // message whose key is above the original's.
    QVERIFY(dated >= 4000);
}

QTEST_GUILESS_MAIN(TestChatDataApps)
#include "tst_chatdataapps.moc"
