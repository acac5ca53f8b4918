// LINE, Viber and Kik databases laid out as public forensic tools and
// write-ups describe the apps' own, written row by row in plain SQL rather than
// by our store writers; and the databases our writers make, asked what public
// tools ask of the real ones.

#include "AppChatFixture.h"
#include "ChatBackupFixture.h"
#include "ChatDataSnapshot.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Registered so that QTest data columns and QFETCH can carry an app category; the category is used
// as a row's app in both data tables.
Q_DECLARE_METATYPE(devdata_data_category_t)

namespace {

// One file of a backup: its domain, its path there and its bytes.
struct BackupFile
{
    // The backup domain and the path within it are passed, as they are, to the backup writer; the
    // bytes are stored as the file's whole content.
    QString domain;
    QString path;
    QByteArray bytes;
};
using BackupFiles = QList<BackupFile>;

// What the one message of a case must read as.
struct Reading
{
    // Each field is compared with the like-named field of the one SnapshotMessage a case reads.
    // abnormal marks service lines and housekeeping rows.
    bool abnormal = false;
    bool fromMe = false;
    // Empty for messages read as the owner's and for Kik housekeeping, since those carry no
    // contact name.
    QString sender;
    // Empty where the row's content lives in the attachment, as for locations, contact cards and
    // calls.
    QString text;
    int type = -1;            // the attachment's type; -1: none
    QStringList details;      // texts found in the attachment's content, file name or path
    bool stored = false;      // whether the attachment's file is in the backup
};

}  // namespace

// Both types ride in data columns of readsTheAppsOwnRows, so they need the same registration as
// the category.
Q_DECLARE_METATYPE(BackupFiles)
Q_DECLARE_METATYPE(Reading)

namespace {

// Domains and paths under which readsTheAppsOwnRows files each app's database, plus the domain
// where Viber media files go.
const char kViberData[] = "AppDomainGroup-group.viber.share.container";
const char kViberMedia[] = "AppDomain-com.viber";
const char kKikData[] = "AppDomainGroup-group.com.kik.chat";
// The Kik account folder: kik.sqlite, the content cache and the attachment metadata files all sit
// under it, so the cases build their paths from it.
const char kKikAccount[] = "cores/private/0f4d2a";
const char kLineData[] = "AppDomainGroup-group.com.linecorp.line";
const char kLineDatabase[] = "Library/Application Support/PrivateStore/P_u0a1/Messages/Line.sqlite";

// The tables and columns of Contacts.data that public readers query, with a
// one-to-one chat (1) and a group (2).
const char kViberSchema[] =
    "CREATE TABLE ZMEMBER (Z_PK INTEGER PRIMARY KEY, ZDISPLAYFULLNAME VARCHAR, ZDISPLAYSHORTNAME VARCHAR,"
    " ZNAME VARCHAR);"
    "CREATE TABLE ZPHONENUMBER (Z_PK INTEGER PRIMARY KEY, ZMEMBER INTEGER, ZPHONE VARCHAR,"
    " ZCANONIZEDPHONENUM VARCHAR);"
    "CREATE TABLE ZCONVERSATION (Z_PK INTEGER PRIMARY KEY, ZBEINGDELETED INTEGER, ZFAVORITE INTEGER,"
    " ZGROUPID INTEGER, ZINTERLOCUTOR INTEGER, ZTIMEBOMBDURATION INTEGER, ZDATE TIMESTAMP, ZNAME VARCHAR);"
    "CREATE TABLE ZATTACHMENT (Z_PK INTEGER PRIMARY KEY, ZFILESIZE INTEGER, ZNAME VARCHAR, ZTYPE VARCHAR);"
    "CREATE TABLE ZVIBERLOCATION (Z_PK INTEGER PRIMARY KEY, ZLATITUDE FLOAT, ZLONGITUDE FLOAT, ZADDRESS VARCHAR);"
    "CREATE TABLE ZVIBERMESSAGE (Z_PK INTEGER PRIMARY KEY, ZATTACHMENT INTEGER, ZBEINGDELETED INTEGER,"
    " ZCALLDURATION INTEGER, ZCONVERSATION INTEGER, ZLIKESCOUNT INTEGER, ZLOCATION INTEGER, ZPHONENUMINDEX INTEGER,"
    " ZDATE TIMESTAMP, ZSTATEDATE TIMESTAMP, ZCALLTYPE VARCHAR, ZSTATE VARCHAR, ZSYSTEMTYPE VARCHAR, ZTEXT VARCHAR,"
    " ZMETADATA VARCHAR);"
    "CREATE TABLE ZRECENT (Z_PK INTEGER PRIMARY KEY, ZCALLLOGMESSAGE INTEGER, ZRECENTSLINE INTEGER,"
    " ZDATE TIMESTAMP, ZDURATION FLOAT, ZCALLTYPE VARCHAR);"
    "INSERT INTO ZMEMBER VALUES (1, 'Olena Bondar', 'Olena', 'Olena Bondar');"
    "INSERT INTO ZPHONENUMBER VALUES (1, 1, '380502223344', '380502223344');"
    "INSERT INTO ZCONVERSATION VALUES (1, 0, 0, NULL, 1, 0, 731000000, NULL),"
    " (2, 0, 0, 5620000000000001, NULL, 0, 731000000, 'Viber Club');";

// kik.sqlite: a user (1), a group (2) with the user as member, their chats,
// and the table that files messages under chats.
const char kKikSchema[] =
    "CREATE TABLE ZKIKUSER (Z_PK INTEGER PRIMARY KEY, ZDISPLAYNAME VARCHAR, ZUSERNAME VARCHAR, ZJID VARCHAR,"
    " ZGROUPTAG VARCHAR, ZFIRSTNAME VARCHAR, ZLASTNAME VARCHAR);"
    "CREATE TABLE ZKIKCHAT (Z_PK INTEGER PRIMARY KEY, ZUSER INTEGER, ZDATEUPDATED TIMESTAMP);"
    "CREATE TABLE ZKIKMESSAGE (Z_PK INTEGER PRIMARY KEY, ZTYPE INTEGER, ZUSER INTEGER, ZRECEIVEDTIMESTAMP TIMESTAMP,"
    " ZTIMESTAMP TIMESTAMP, ZBODY VARCHAR);"
    "CREATE TABLE ZKIKATTACHMENT (Z_PK INTEGER PRIMARY KEY, ZMESSAGE INTEGER, ZCONTENT VARCHAR);"
    "CREATE TABLE Z_9MEMBERS (Z_9MEMBERSINVERSE INTEGER, Z_9MEMBERS INTEGER);"
    "CREATE TABLE Z_3MESSAGES (Z_3CHAT INTEGER, Z_5MESSAGES INTEGER);"
    "INSERT INTO ZKIKUSER VALUES (1, 'Leo Marsh', 'leo.marsh', 'leo.marsh_a7x@talk.kik.com', NULL, 'Leo', 'Marsh'),"
    " (2, 'Kik Crew', NULL, '1100_g@groups.kik.com', '#kikcrew', NULL, NULL);"
    "INSERT INTO Z_9MEMBERS VALUES (2, 1);"
    "INSERT INTO ZKIKCHAT VALUES (1, 1, NULL), (2, 2, NULL);";

// Line.sqlite: a friend (1) and the one-to-one chat with them (1).
const char kLineSchema[] =
    "CREATE TABLE ZUSER (Z_PK INTEGER PRIMARY KEY, ZMID VARCHAR, ZNAME VARCHAR);"
    "CREATE TABLE ZCHAT (Z_PK INTEGER PRIMARY KEY, ZTYPE INTEGER, ZMID VARCHAR, ZLASTUPDATED TIMESTAMP);"
    "CREATE TABLE ZMESSAGE (Z_PK INTEGER PRIMARY KEY, ZCHAT INTEGER, ZSENDER INTEGER, ZCONTENTTYPE INTEGER,"
    " ZTIMESTAMP INTEGER, ZLATITUDE FLOAT, ZLONGITUDE FLOAT, ZID VARCHAR, ZTEXT VARCHAR, ZCONTENTMETADATA BLOB);"
    "INSERT INTO ZUSER VALUES (1, 'u1a2b3c4', 'Aiko Mori');"
    "INSERT INTO ZCHAT VALUES (1, 0, 'u1a2b3c4', NULL);";

// A small property list of a Kik content's metadata: its file's name and a picture.
const char kKikMetadata[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
    "<key>id</key><string>c0ffee00-1111-4222-8333-444455556666</string>"
    "<key>string</key><array><dict><key>name</key><string>file-name</string>"
    "<key>value</key><string>beach.jpg</string></dict></array>"
    "<key>image</key><array><dict><key>name</key><string>preview</string>"
    "<key>value</key><data>/9j/4AAQSkZJRgABAQ==</data></dict></array></dict></plist>";
// The same id as in kKikMetadata. It serves as the Kik message body, the attachment's content and
// the cache file's name.
const char kContentId[] = "c0ffee00-1111-4222-8333-444455556666";

// Opens the database at path, creating it if absent, and runs every statement of sql in one
// sqlite3_exec. It returns false if the open or any statement fails.
bool execute(const QString& path, const QString& sql)
{
    sqlite3* database = nullptr;
    const bool done = sqlite3_open(path.toUtf8().constData(), &database) == SQLITE_OK
        && sqlite3_exec(database, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed on every path: sqlite3_open can hand back a handle even when it fails, and closing a
    // null handle does nothing.
    sqlite3_close(database);
    return done;
}

// The fixture's media files say what they are.
int kindOfFile(const char* path)
{
    QFile file(QString::fromUtf8(path));
    // Both prefixes are exactly six bytes, so a fixture file such as "image:pic" reads as an
    // image. An unreadable file, or any other content, gives DEVDATA_MEDIA_NONE.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(6) : QByteArray();
    return bytes.startsWith("image:") ? DEVDATA_MEDIA_IMAGE
        : bytes.startsWith("video:")  ? DEVDATA_MEDIA_VIDEO
                                      : DEVDATA_MEDIA_NONE;
}

// Writes a backup holding one database made of sql, and files.
bool writeBackup(const QString& folder, const QString& work, const BackupFile& database, const QString& sql,
                 const BackupFiles& files)
{
    // The database is first built in the work folder under its bare file name, for example
    // "Contacts.data", and then stored in the backup at its full domain and path.
    const QString path = work + "/" + QFileInfo(database.path).fileName();
    // The schema and the case's rows run as one script, so a SQL error in a case fails here before
    // any backup is written.
    if (!execute(path, sql))
        return false;
    ravel::BackupWriter backup;
    // Short-circuits: nothing is added once opening fails.
    bool ok = backup.open(folder.toStdString(), ChatBackupFixture::device())
        && backup.addFileFromPath(database.domain.toStdString(), database.path.toStdString(), path.toStdString());
    for (const BackupFile& file : files)
        ok = ok && backup.addFile(file.domain.toStdString(), file.path.toStdString(), file.bytes.toStdString());
    // The backup is finished only when every file was added.
    return ok && backup.finish();
}

// The defaults mean no attachment (-1), no details and no stored file, so text-only cases pass
// just four arguments.
Reading reading(bool abnormal, bool fromMe, const QString& sender, const QString& text, int type = -1,
                const QStringList& details = {}, bool stored = false)
{
    return Reading{abnormal, fromMe, sender, text, type, details, stored};
}

// Runs a query to its end; the number of rows, or -1 when it cannot run.
int rowsOf(const QString& database, const QString& sql)
{
    sqlite3* handle = nullptr;
    sqlite3_stmt* statement = nullptr;
    int rows = -1;
    // Opened read-only, so a query cannot change the kept database. A query naming a missing table
    // or column fails to prepare and leaves rows at -1.
    if (sqlite3_open_v2(database.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK) {
        int step = SQLITE_ROW;
        // Each SQLITE_ROW step counts one row; the loop ends on the first other result.
        for (rows = 0; (step = sqlite3_step(statement)) == SQLITE_ROW;)
            ++rows;
        // An error partway through gives -1 rather than a partial count, so a failing query never
        // passes a minimum of 0.
        if (step != SQLITE_DONE)
            rows = -1;
    }
    // Finalizing a null statement does nothing, so cleanup is the same whatever step failed.
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return rows;
}

} // namespace

// Two data-driven tests. The first writes each app's schema and one message row by hand, parses
// the backup and checks the message read. The second lets AppChatFixture write the databases and
// checks them against queries that name tables and columns.
class TestChatDataPublicSchemas : public QObject
{
    Q_OBJECT

private slots:
    // Installed once, before any parse, with no context, so every case's parse sees the fixture's
    // media files through kindOfFile.
    void initTestCase() { devdata_set_file_type_parse_callback(&kindOfFile, nullptr); }
    void readsTheAppsOwnRows_data();
    void readsTheAppsOwnRows();
    void writtenDatabasesAnswerPublicQueries_data();
    void writtenDatabasesAnswerPublicQueries();
};

void TestChatDataPublicSchemas::readsTheAppsOwnRows_data()
{
    // The message is checked in the chat named by "chat"; "files" are extra backup files beside
    // the database.
    QTest::addColumn<devdata_data_category_t>("app");
    QTest::addColumn<QString>("rows");  // SQL after the app's schema: the case's one message
    QTest::addColumn<BackupFiles>("files");
    QTest::addColumn<QString>("chat");
    QTest::addColumn<Reading>("expected");

    // A short alias; the contact-card cases compare an attachment type against it.
    const int contact = DEVDATA_FILE_CONTACT;
    // Viber: ZSYSTEMTYPE tells messages apart. Only members added and the
    // group's name or icon changed are service lines.
    const QString viber = "INSERT INTO ZVIBERMESSAGE (ZCONVERSATION, ZPHONENUMINDEX, ZDATE, ZSTATE, ZSYSTEMTYPE, ";
    // Location row 1 is referenced by the message's ZLOCATION. Conversation 1 has no name and its
    // interlocutor is member 1, so the chat is looked up as Olena Bondar. Phone index 1 leads to
    // that member as the sender.
    QTest::newRow("Viber location")
        << DEVDATA_CATEGORY_VIBER
        << "INSERT INTO ZVIBERLOCATION VALUES (1, 52.516275, 13.377704, 'Brandenburg Gate');" + viber
            + "ZLOCATION) VALUES (1, 1, 731000001, 'received', 'customLocation', 1);"
        << BackupFiles() << "Olena Bondar"
        << reading(false, false, "Olena Bondar", "", DEVDATA_FILE_LOCATION, {"Brandenburg Gate", "52.516275"});
    // A formatted message whose JSON carries a share-contact action. The name and the number must
    // both appear in the attachment's content, file name or path.
    QTest::newRow("Viber contact card")
        << DEVDATA_CATEGORY_VIBER
        << viber + "ZTEXT) VALUES (1, 1, 731000002, 'received', 'formatted', '[{\"Type\":\"contact\","
                   "\"Text\":\"Bob Stone\",\"Action\":{\"Type\":\"share-contact\",\"ActionParameters\":"
                   "{\"name\":\"Bob Stone\",\"phone_number\":\"4915199999\"}}}]');"
        << BackupFiles() << "Olena Bondar"
        << reading(false, false, "Olena Bondar", "", contact, {"Bob Stone", "4915199999"});
    // The same card with contact_name and contact_number keys. The number keeps its spaces and
    // plus sign in the details.
    QTest::newRow("Viber contact card with contact_ keys")
        << DEVDATA_CATEGORY_VIBER
        << viber + "ZTEXT) VALUES (1, 1, 731000002, 'received', 'formatted', '[{\"Type\":\"contact\","
                   "\"Text\":\"Bob Stone\",\"Action\":{\"Type\":\"share-contact\",\"ActionParameters\":"
                   "{\"contact_name\":\"Bob Stone\",\"contact_number\":\"+49 151 99999\"}}}]');"
        << BackupFiles() << "Olena Bondar"
        << reading(false, false, "Olena Bondar", "", contact, {"Bob Stone", "+49 151 99999"});
    // No phone index and an outgoing call type: the row reads as the owner's, with no sender, and
    // becomes a voice-call attachment.
    QTest::newRow("Viber voice call")
        << DEVDATA_CATEGORY_VIBER
        << viber + "ZCALLTYPE, ZCALLDURATION) VALUES (1, NULL, 731000003, 'delivered', 'systemCallLog',"
                   " 'outgoing_viber', 61);"
        << BackupFiles() << "Olena Bondar" << reading(false, true, "", "", DEVDATA_FILE_VOICE_CALL);
    // An incoming call type naming video gives a video-call attachment, and member 1 as the
    // sender.
    QTest::newRow("Viber video call")
        << DEVDATA_CATEGORY_VIBER
        << viber + "ZCALLTYPE) VALUES (1, 1, 731000004, 'received', 'systemCallLog', 'incoming_with_video');"
        << BackupFiles() << "Olena Bondar" << reading(false, false, "Olena Bondar", "", DEVDATA_FILE_VIDEO_CALL);
    // The text stays the message's text, and the URL from ZMETADATA must show up in the
    // attachment's fields.
    QTest::newRow("Viber link")
        << DEVDATA_CATEGORY_VIBER
        << viber + "ZTEXT, ZMETADATA) VALUES (1, 1, 731000005, 'received', 'url', 'See https://example.org/a',"
                   " '{\"URL\":\"https://example.org/a\",\"Title\":\"Example\",\"Type\":\"url\"}');"
        << BackupFiles() << "Olena Bondar"
        << reading(false, false, "Olena Bondar", "See https://example.org/a", DEVDATA_FILE_LINK,
                   {"https://example.org/a"});
    // Attachment row 1 names pic.jpg. The file is stored under the media domain with content
    // "image:pic", so kindOfFile reports an image and the attachment must have a local path.
    QTest::newRow("Viber rich media")
        << DEVDATA_CATEGORY_VIBER
        << "INSERT INTO ZATTACHMENT VALUES (1, 12, 'pic.jpg', 'picture');" + viber
            + "ZTEXT, ZATTACHMENT) VALUES (1, 1, 731000006, 'received', 'rich_media', 'Look', 1);"
        << BackupFiles{{kViberMedia, "Documents/Attachments/pic.jpg", "image:pic"}} << "Olena Bondar"
        << reading(false, false, "Olena Bondar", "Look", DEVDATA_FILE_IMAGE, {"pic.jpg"}, true);
    // Each of the three system types is written into group conversation 2 ('Viber Club'). Each
    // must read as abnormal while still naming the sender through phone index 1.
    for (const char* type : {"groupMemberAdded", "groupNameChanged", "groupIconChanged"}) {
        QTest::newRow(qPrintable(QString("Viber service line %1").arg(type)))
            << DEVDATA_CATEGORY_VIBER
            << viber + QString("ZTEXT) VALUES (2, 1, 731000007, 'received', '%1', 'Olena changed the group');")
                           .arg(type)
            << BackupFiles() << "Viber Club" << reading(true, false, "Olena Bondar", "Olena changed the group");
    }

    // Kik: ZTYPE 1 received (in groups too), 2 sent, 3 and 4 group housekeeping.
    const QString kik = "INSERT INTO ZKIKMESSAGE VALUES (1, %1, %2, 731000000, 731000000, %3);"
                        "INSERT INTO Z_3MESSAGES VALUES (%4, 1);";
    // The arguments fill ZTYPE, ZUSER, the quoted body and the chat the message is filed under.
    // Here it is type 4 from user 2, the group row itself, filed in chat 2: an abnormal line with
    // no sender.
    QTest::newRow("Kik group housekeeping")
        << DEVDATA_CATEGORY_KIK << kik.arg("4", "2", "'Leo Marsh has joined the chat'", "2") << BackupFiles()
        << "Kik Crew" << reading(true, false, "", "Leo Marsh has joined the chat");
    QTest::newRow("Kik group housekeeping by an admin")
        << DEVDATA_CATEGORY_KIK << kik.arg("3", "2", "'You are now an admin'", "2") << BackupFiles() << "Kik Crew"
        << reading(true, false, "", "You are now an admin");
    // A type 1 row from user 1 filed in the group chat reads as that member's message, with their
    // display name as the sender.
    QTest::newRow("Kik group message of a member")
        << DEVDATA_CATEGORY_KIK << kik.arg("1", "1", "'Game at 8'", "2") << BackupFiles() << "Kik Crew"
        << reading(false, false, "Leo Marsh", "Game at 8");
    // Type 2 filed in chat 1, Leo Marsh's one-to-one chat, reads as the owner's, with no sender.
    QTest::newRow("Kik sent message")
        << DEVDATA_CATEGORY_KIK << kik.arg("2", "1", "'On my way'", "1") << BackupFiles() << "Leo Marsh"
        << reading(false, true, "", "On my way");
    // The path inside the Kik domain where a content's bytes are looked up, named by the content
    // id.
    const QString cache = QString("%1/content_manager/data_cache/%2").arg(kKikAccount, kContentId);
    // The message body and the attachment row's content are both the content id, and the message
    // is filed in chat 1.
    const QString attachment = kik.arg("1", "1", QString("'%1'").arg(kContentId), "1")
        + QString("INSERT INTO ZKIKATTACHMENT VALUES (1, 1, '%1');").arg(kContentId);
    // The cache file's "image:" prefix makes it an image. The cache path must appear among
    // content, file name or path, and the file must be stored.
    QTest::newRow("Kik picture: body and content are its id")
        << DEVDATA_CATEGORY_KIK << attachment << BackupFiles{{kKikData, cache, "image:beach"}} << "Leo Marsh"
        << reading(false, false, "Leo Marsh", "", DEVDATA_FILE_IMAGE, {cache}, true);
    // Adds the metadata plist under attachments/<id>, so "beach.jpg" must appear among the
    // attachment's fields beside the cache path.
    QTest::newRow("Kik picture named by its metadata")
        << DEVDATA_CATEGORY_KIK << attachment
        << BackupFiles{{kKikData, cache, "image:beach"},
                       {kKikData, QString("%1/attachments/%2").arg(kKikAccount, kContentId), kKikMetadata}}
        << "Leo Marsh" << reading(false, false, "Leo Marsh", "", DEVDATA_FILE_IMAGE, {"beach.jpg", cache}, true);
    // The metadata's picture is small: it never stands in for the file.
    QTest::newRow("Kik picture with metadata alone")
        << DEVDATA_CATEGORY_KIK << attachment
        << BackupFiles{{kKikData, QString("%1/attachments/%2").arg(kKikAccount, kContentId), kKikMetadata}}
        << "Leo Marsh" << reading(false, false, "Leo Marsh", "", DEVDATA_FILE_OTHER, {"beach.jpg", cache});
    // A content id made of parent-directory steps yields DEVDATA_FILE_OTHER, with no file stored.
    // The final check of readsTheAppsOwnRows also demands that no ".." survives in any field.
    QTest::newRow("Kik content id that climbs out")
        << DEVDATA_CATEGORY_KIK
        << kik.arg("1", "1", "'../../../../etc/passwd'", "1")
            + "INSERT INTO ZKIKATTACHMENT VALUES (1, 1, '../../../../etc/passwd');"
        << BackupFiles() << "Leo Marsh" << reading(false, false, "Leo Marsh", "", DEVDATA_FILE_OTHER);

    // LINE: a location is content type 100 (15 in older versions); a row
    // without sender and id is a line of the app.
    const QString line = "INSERT INTO ZMESSAGE (ZCHAT, ZSENDER, ZCONTENTTYPE, ZTIMESTAMP, ZLATITUDE, ZLONGITUDE,"
                         " ZID, ZTEXT) VALUES (1, %1, %2, 1709629651000, %3, %4, %5, %6);";
    // The arguments fill sender, content type, latitude, longitude, ZID and text. Type 100 with
    // coordinates gives a location whose details include the text and the latitude.
    QTest::newRow("LINE location")
        << DEVDATA_CATEGORY_LINE << line.arg("1", "100", "35.6595", "139.7005", "'5719'", "'Shibuya Crossing'")
        << BackupFiles() << "Aiko Mori"
        << reading(false, false, "Aiko Mori", "", DEVDATA_FILE_LOCATION, {"Shibuya Crossing", "35.6595"});
    // Content type 15 also gives a location. With no sender but with an id, the row reads as the
    // owner's.
    QTest::newRow("LINE location of older versions")
        << DEVDATA_CATEGORY_LINE << line.arg("NULL", "15", "35.6595", "139.7005", "'5720'", "'Shibuya'")
        << BackupFiles() << "Aiko Mori" << reading(false, true, "", "", DEVDATA_FILE_LOCATION, {"Shibuya"});
    // No sender and no ZID: the row reads as an abnormal line with no sender.
    QTest::newRow("LINE line of the app")
        << DEVDATA_CATEGORY_LINE << line.arg("NULL", "0", "NULL", "NULL", "NULL", "'Aiko joined'") << BackupFiles()
        << "Aiko Mori" << reading(true, false, "", "Aiko joined");
    // No sender but with a ZID: an ordinary message of the owner, with no attachment.
    QTest::newRow("LINE own message")
        << DEVDATA_CATEGORY_LINE << line.arg("NULL", "0", "NULL", "NULL", "'5721'", "'Hello'") << BackupFiles()
        << "Aiko Mori" << reading(false, true, "", "Hello");
}

void TestChatDataPublicSchemas::readsTheAppsOwnRows()
{
    QFETCH(devdata_data_category_t, app);
    QFETCH(QString, rows);
    QFETCH(BackupFiles, files);
    QFETCH(QString, chat);
    QFETCH(Reading, expected);
    QTemporaryDir work;
    // Any app other than Viber or Kik gets the LINE database, so a new app needs its own branch
    // here and in the schema choice.
    const BackupFile database = app == DEVDATA_CATEGORY_VIBER ? BackupFile{kViberData, "com.viber/database/Contacts.data", {}}
        : app == DEVDATA_CATEGORY_KIK ? BackupFile{kKikData, QString(kKikAccount) + "/kik.sqlite", {}}
                                      : BackupFile{kLineData, kLineDatabase, {}};
    const QString schema = app == DEVDATA_CATEGORY_VIBER ? kViberSchema
        : app == DEVDATA_CATEGORY_KIK                   ? kKikSchema
                                                        : kLineSchema;
    const QString folder = work.filePath("backup");
    // The schema's own inserts add no message rows, so the case's SQL supplies the only message.
    QVERIFY(writeBackup(folder, work.path(), database, schema + rows, files));

    const ChatDataSnapshot snapshot = ChatDataSnapshot::parse(folder.toStdString(), app);
    QVERIFY(snapshot.finished);
    // The chat is found by the expected name; a null result fails the case before any field is
    // read.
    const SnapshotChat* found = snapshot.chat(app, chat.toStdString());
    QVERIFY(found);
    QCOMPARE(found->messages.size(), size_t(1));
    const SnapshotMessage& message = found->messages.front();
    QCOMPARE(message.abnormal, expected.abnormal);
    QCOMPARE(message.fromMe, expected.fromMe);
    QCOMPARE(QString::fromStdString(message.contactName), expected.sender);
    QCOMPARE(QString::fromStdString(message.text), expected.text);
    // -1 stands for no attachment on both sides, so text-only cases compare equal.
    QCOMPARE(message.hasAttachment ? message.attachment.type : -1, expected.type);
    // Content, file name and relative path are joined with '|', so each expected detail may sit in
    // any one of the three.
    const QString described = QString::fromStdString(message.attachment.content + "|" + message.attachment.fileName
                                                     + "|" + message.attachment.relativePath);
    for (const QString& detail : expected.details)
        QVERIFY2(described.contains(detail), qPrintable(described));
    // The case's stored flag is compared with whether the attachment has a local path.
    QCOMPARE(!message.attachment.localPath.empty(), expected.stored);
    // Checked for every case: no parent-directory step appears in any of the three fields.
    QVERIFY(!described.contains(".."));
}

void TestChatDataPublicSchemas::writtenDatabasesAnswerPublicQueries_data()
{
    QTest::addColumn<devdata_data_category_t>("app");
    QTest::addColumn<QString>("database");
    // rowsOf yields -1 when any named table or column is missing, so the query itself checks the
    // schema.
    QTest::addColumn<QString>("query");  // the tables and columns a public tool reads
    // Rows the query must return at least. A minimum of 0 asks only that the query runs.
    QTest::addColumn<int>("minimumRows");

    const auto whatsApp = DEVDATA_CATEGORY_WHATSAPP;
    // LEFT JOINs keep messages without a group member, media item or push name, so every message
    // row counts toward the ten.
    QTest::newRow("WhatsApp messages")
        << whatsApp << "ChatStorage.sqlite"
        << "SELECT s.ZCONTACTJID, m.Z_PK, m.ZISFROMME, m.ZMESSAGEDATE, m.ZSENTDATE, m.ZTEXT, m.ZMESSAGETYPE,"
           " m.ZSTARRED, m.ZSTANZAID, m.ZFROMJID, m.ZTOJID, g.ZMEMBERJID, i.ZMETADATA, i.ZMEDIALOCALPATH,"
           " i.ZXMPPTHUMBPATH, i.ZMEDIAURL, i.ZMEDIAKEY, i.ZTITLE, i.ZLATITUDE, i.ZLONGITUDE, s.ZGROUPINFO,"
           " s.ZPARTNERNAME, p.ZPUSHNAME FROM ZWAMESSAGE m JOIN ZWACHATSESSION s ON m.ZCHATSESSION = s.Z_PK"
           " LEFT JOIN ZWAGROUPMEMBER g ON m.ZGROUPMEMBER = g.Z_PK LEFT JOIN ZWAMEDIAITEM i ON m.Z_PK = i.ZMESSAGE"
           " LEFT JOIN ZWAPROFILEPUSHNAME p ON s.ZCONTACTJID = p.ZJID"
        << 10;
    QTest::newRow("WhatsApp contact cards")
        << whatsApp << "ChatStorage.sqlite"
        << "SELECT v.ZMEDIAITEM, i.ZMESSAGE, s.ZCONTACTJID, i.ZVCARDNAME, i.ZVCARDSTRING FROM ZWAVCARDMENTION v"
           " JOIN ZWAMEDIAITEM i ON v.ZMEDIAITEM = i.Z_PK JOIN ZWAMESSAGE m ON i.ZMESSAGE = m.Z_PK"
           " JOIN ZWACHATSESSION s ON m.ZCHATSESSION = s.Z_PK"
        << 1;
    // Only thumbnail paths of the form Media/….thumb count.
    QTest::newRow("WhatsApp thumbnails")
        << whatsApp << "ChatStorage.sqlite"
        << "SELECT ZXMPPTHUMBPATH FROM ZWAMEDIAITEM WHERE ZXMPPTHUMBPATH LIKE 'Media/%.thumb'"
        << 1;
    // A minimum of 0: only ZWAMESSAGEINFO, its ZRECEIPTINFO and the join column must exist.
    QTest::newRow("WhatsApp reactions")
        << whatsApp << "ChatStorage.sqlite"
        << "SELECT i.Z_PK, i.ZRECEIPTINFO, m.ZTEXT FROM ZWAMESSAGEINFO i LEFT JOIN ZWAMESSAGE m"
           " ON m.ZMESSAGEINFO = i.Z_PK"
        << 0;
    // UNION ALL of the change table and the group-event messages; both halves must prepare, even
    // when they return no rows.
    QTest::newRow("WhatsApp group changes")
        << whatsApp << "ChatStorage.sqlite"
        << "SELECT ZCHANGEDATE, ZCHANGETYPE, ZGROUPJID, ZMEMBERJIDS FROM ZWAGROUPMEMBERSCHANGE UNION ALL"
           " SELECT ZMESSAGEDATE, ZGROUPEVENTTYPE, ZFROMJID, ZTEXT FROM ZWAMESSAGE WHERE ZGROUPEVENTTYPE != 0"
        << 0;

    const auto viber = DEVDATA_CATEGORY_VIBER;
    // COALESCE takes the message's phone index and falls back to the conversation's interlocutor.
    // The call tables are left-joined, so messages without calls still count.
    QTest::newRow("Viber chats")
        << viber << "Contacts.data"
        << "SELECT m.ZDATE, m.ZSTATEDATE, m.ZCALLTYPE, m.ZSTATE, m.ZSYSTEMTYPE, m.ZMETADATA, m.ZTEXT,"
           " m.ZTIMEBOMBDURATION, m.ZTIMEBOMBTIMESTAMP, m.ZLIKESCOUNT, m.ZBEINGDELETED, a.ZNAME, a.ZTYPE,"
           " a.ZFILESIZE, l.ZLATITUDE, l.ZLONGITUDE, c.ZNAME, c.ZBEINGDELETED, c.ZFAVORITE, c.ZTIMEBOMBDURATION,"
           " COALESCE(m.ZPHONENUMINDEX, c.ZINTERLOCUTOR), r.ZDURATION, r.ZDATE, rl.ZDATE, rl.ZCALLTYPE,"
           " rl.ZPHONENUMBER FROM ZVIBERMESSAGE m JOIN ZCONVERSATION c ON m.ZCONVERSATION = c.Z_PK"
           " LEFT JOIN ZRECENT r ON r.ZCALLLOGMESSAGE = m.Z_PK LEFT JOIN ZRECENTSLINE rl ON r.ZRECENTSLINE = rl.Z_PK"
           " LEFT JOIN ZVIBERLOCATION l ON m.ZLOCATION = l.Z_PK LEFT JOIN ZATTACHMENT a ON m.ZATTACHMENT = a.Z_PK"
        << 10;
    QTest::newRow("Viber members")
        << viber << "Contacts.data"
        << "SELECT b.ZDISPLAYFULLNAME, b.ZDISPLAYSHORTNAME, b.ZNAME, p.ZCANONIZEDPHONENUM, p.ZPHONE FROM ZMEMBER b"
           " LEFT JOIN ZPHONENUMBER p ON b.Z_PK = p.ZMEMBER"
        << 3;
    QTest::newRow("Viber contacts")
        << viber << "Contacts.data"
        << "SELECT a.ZMAINNAME, a.ZPREFIXNAME, a.ZSUFFIXNAME, n.ZPHONE, n.ZCANONIZEDPHONENUM, a.ZCONTACTID"
           " FROM ZABCONTACT a LEFT JOIN ZABCONTACTNUMBER n ON a.Z_PK = n.ZCONTACT"
        << 3;
    QTest::newRow("Viber recent calls")
        << viber << "Contacts.data"
        << "SELECT rl.ZDATE, a.ZMAINNAME, a.ZSUFFIXNAME, rl.ZPHONENUMBER, rl.ZCALLTYPE FROM ZRECENTSLINE rl"
           " JOIN ZABCONTACT a ON a.Z_PK = rl.ZCONTACT"
        << 2;
    // The JSON functions must be available to the SQLite in use. Each system type counts only when
    // its supporting column or JSON is present.
    QTest::newRow("Viber system types")
        << viber << "Contacts.data"
        << "SELECT ZSYSTEMTYPE FROM ZVIBERMESSAGE WHERE (ZSYSTEMTYPE = 'customLocation' AND ZLOCATION IS NOT NULL)"
           " OR (ZSYSTEMTYPE = 'systemCallLog' AND ZCALLTYPE IS NOT NULL) OR (ZSYSTEMTYPE = 'formatted'"
           " AND json_valid(ZTEXT)) OR (ZSYSTEMTYPE = 'url' AND json_extract(ZMETADATA, '$.URL') IS NOT NULL)"
        << 5;

    const auto kik = DEVDATA_CATEGORY_KIK;
    // Left joins keep messages without a known user or an attachment.
    QTest::newRow("Kik messages")
        << kik << "kik.sqlite"
        << "SELECT m.ZRECEIVEDTIMESTAMP, m.ZTIMESTAMP, m.ZBODY, m.ZTYPE, m.ZUSER, u.ZDISPLAYNAME, u.ZUSERNAME,"
           " a.ZCONTENT FROM ZKIKMESSAGE m LEFT JOIN ZKIKUSER u ON m.ZUSER = u.Z_PK"
           " LEFT JOIN ZKIKATTACHMENT a ON m.Z_PK = a.ZMESSAGE"
        << 10;
    QTest::newRow("Kik users")
        << kik << "kik.sqlite"
        << "SELECT Z_PK, ZDISPLAYNAME, ZUSERNAME, ZEMAIL, ZJID, ZFIRSTNAME, ZLASTNAME, ZPPTIMESTAMP, ZPPURL,"
           " ZGROUPTAG FROM ZKIKUSER"
        << 4;
    QTest::newRow("Kik group members")
        << kik << "kik.sqlite"
        << "SELECT u.Z_PK, u.ZDISPLAYNAME, j.Z_9MEMBERSINVERSE, x.ZENTITYUSERDATA, x.ZROSTERENTRYDATA FROM ZKIKUSER u"
           " JOIN Z_9MEMBERS j ON u.Z_PK = j.Z_9MEMBERS LEFT JOIN ZKIKUSEREXTRA x ON u.Z_PK = x.ZUSER"
        << 2;
    // Z_9ADMINSINVERSE must exist both as a table and as a column of it.
    QTest::newRow("Kik group admins")
        << kik << "kik.sqlite"
        << "SELECT u.Z_PK, j.Z_9ADMINSINVERSE FROM ZKIKUSER u JOIN Z_9ADMINSINVERSE j ON u.Z_PK = j.Z_9ADMINS"
        << 1;
    // Counts type 4 rows, plus messages whose body equals their attachment's content and contains
    // no '.' or '/'. Both halves must together reach four.
    QTest::newRow("Kik housekeeping and content ids")
        << kik << "kik.sqlite"
        << "SELECT m.Z_PK FROM ZKIKMESSAGE m WHERE m.ZTYPE = 4 UNION ALL SELECT m.Z_PK FROM ZKIKMESSAGE m"
           " JOIN ZKIKATTACHMENT a ON a.ZMESSAGE = m.Z_PK WHERE m.ZBODY = a.ZCONTENT AND instr(a.ZCONTENT, '.') = 0"
           " AND instr(a.ZCONTENT, '/') = 0"
        << 4;

    const auto line = DEVDATA_CATEGORY_LINE;
    QTest::newRow("LINE messages")
        << line << "Line.sqlite"
        << "SELECT m.ZTIMESTAMP, m.ZSENDER IS NULL, u.ZNAME, m.ZTEXT FROM ZMESSAGE m"
           " LEFT JOIN ZUSER u ON m.ZSENDER = u.Z_PK"
        << 10;
    // Locations must carry a latitude. App lines are rows with neither a sender nor a ZID.
    QTest::newRow("LINE locations and lines of the app")
        << line << "Line.sqlite"
        << "SELECT Z_PK FROM ZMESSAGE WHERE ZCONTENTTYPE = 100 AND ZLATITUDE IS NOT NULL UNION ALL"
           " SELECT Z_PK FROM ZMESSAGE WHERE ZSENDER IS NULL AND ZID IS NULL"
        << 2;
}

void TestChatDataPublicSchemas::writtenDatabasesAnswerPublicQueries()
{
    QFETCH(devdata_data_category_t, app);
    QFETCH(QString, database);
    QFETCH(QString, query);
    QFETCH(int, minimumRows);
    QTemporaryDir work;
    // The fixture's databases, kept as our writers make them.
    const QString kept = work.filePath("kept");
    QVERIFY(QDir().mkpath(kept));
    // Copies every database the fixture writer hands over into the kept folder by its file name.
    // QFile::copy does not overwrite, so the first file of a given name stays.
    auto keep = [&kept](const std::string& path) {
        const QString from = QString::fromStdString(path);
        QFile::copy(from, kept + "/" + QFileInfo(from).fileName());
    };
    std::string error;
    // The keep callback runs on each database as the fixture writes it; on failure the writer's
    // error text becomes the failure message.
    QVERIFY2(AppChatFixture::write(work.filePath("backup").toStdString(), app, nullptr, error, keep), error.c_str());
    // A database the app's fixture never handed over is missing from the kept folder. The
    // read-only open then fails and rows is -1.
    const int rows = rowsOf(kept + "/" + database, query);
    // The failure message reports the count, where -1 means the query could not run.
    QVERIFY2(rows >= minimumRows, qPrintable(QString("%1 rows").arg(rows)));
}

// The test runs without a GUI application. The moc include below is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestChatDataPublicSchemas)
#include "tst_chatdatapublicschemas.moc"
