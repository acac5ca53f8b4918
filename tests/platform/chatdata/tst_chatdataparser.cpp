// Parses backups written by the backup writer through the devdata_ calls alone.

#include "AppChatFixture.h"
#include "BackupDamage.h"
#include "BackupDecryption.h"
#include "ChatBackupFixture.h"
#include "ChatDataSnapshot.h"
#include "ChatStoreWriter.h"
#include "EventWait.h"
#include "SmallDisk.h"
#include "TemporaryFolderAt.h"
#include "ravel_chat_data.h"

#include <QFile>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray fileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns a pointer into chat.messages for the first message whose date text matches, or null when
// none does. Dates are text to the minute, so fixture messages are told apart by the minute they
// were sent at.
const SnapshotMessage* messageWithDate(const SnapshotChat& chat, const std::string& date)
{
    for (const SnapshotMessage& message : chat.messages) {
        if (message.date == date)
            return &message;
    }
    return nullptr;
}

// Text that is not a JSON object gives an empty object, so the value lookups that follow return
// undefined values and the compares fail instead of reading garbage.
QJsonObject jsonOf(const std::string& content)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(content)).object();
}

// Writes the WhatsApp Business database at path and runs sql on it, then
// whileOpen before it is closed.
bool editBusinessDatabase(const QString& path, const char* sql,
                          const std::function<bool()>& whileOpen = [] { return true; })
{
    // db starts null so that the close at the end is a no-op in SQLite when writing the database
    // or opening it fails first.
    sqlite3* db = nullptr;
    // The && chain stops at the first failing step; whileOpen runs only after sql succeeded and
    // while the connection is still open, which matters for callers that copy files the close
    // would change.
    const bool ok = ChatBackupFixture::writeBusinessDatabase(path.toStdString())
        && sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK && whileOpen();
    // Closing the last connection to a database in write-ahead-log mode lets SQLite checkpoint the
    // log into the file, so any copy of the log must already be made in whileOpen.
    sqlite3_close(db);
    return ok;
}

// A plain backup of WhatsApp Business files, each a path in its domain and a file on the computer.
bool writeBusinessBackup(const std::string& folder, const std::vector<std::pair<std::string, QString>>& files)
{
    // The device description comes from the fixture, so these backups look like those the fixture
    // writes for the same device.
    ravel::BackupWriter writer;
    bool ok = writer.open(folder, ChatBackupFixture::device());
    // Once one add fails, ok stays false and the remaining adds are skipped by the short-circuit;
    // finish is then never called.
    for (const auto& file : files)
        ok = ok && writer.addFileFromPath(ChatBackupFixture::kBusinessDomain, file.first, file.second.toStdString());
    return ok && writer.finish();
}

// A plain backup whose WhatsApp Business database has a log holding a message
// the database file does not, made in work.
bool writeBusinessBackupWithLog(const QTemporaryDir& work, const std::string& folder)
{
    // The database is built under work, then copied to "db" and "wal"; the backup stores those
    // copies under the names the app uses.
    const QString database = work.filePath("ChatStorage.sqlite");
    // The log is copied while the database is open, before a checkpoint empties it.
    return editBusinessDatabase(database,
                                "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                "INSERT INTO ZWAMESSAGE (ZCHATSESSION, ZMESSAGEDATE, ZTEXT, ZMESSAGETYPE)"
                                " VALUES (1, 729000000, 'only in the log', 0);",
                                [&] {
                                    // The copies are taken while the connection is open. With
                                    // wal_autocheckpoint = 0 the inserted row stays in the -wal
                                    // file, so "db" lacks it and "wal" holds it.
                                    return QFile::copy(database, work.filePath("db"))
                                        && QFile::copy(database + "-wal", work.filePath("wal"));
                                })
        && writeBusinessBackup(folder, {{"ChatStorage.sqlite", work.filePath("db")},
                                        {"ChatStorage.sqlite-wal", work.filePath("wal")}});
}

// A parse callback that keeps the category of each result in the QList<quint64> context.
void keepCategory(parse_result result, void* context)
{
    // Each result is released at once, so only its category outlives the callback; the closing
    // result of category none is appended as 0 too.
    static_cast<QList<quint64>*>(context)->append(result.category);
    devdata_parser_release_parse_result(result);
}

// A parse callback that keeps each result, not the last one of category
// none, in the QList<parse_result> context.
void keepResult(parse_result result, void* context)
{
    // Kept results are not released here; whoever owns the list must release each one. The closing
    // result of category none is neither kept nor released by this callback.
    if (result.category != DEVDATA_CATEGORY_NONE)
        static_cast<QList<parse_result>*>(context)->append(result);
}

// A chat's own fields and the number of messages it had.
QString chatFields(const Chat* chat, uint32_t messages)
{
    // The getters fill these outputs. The fields are joined with '|' in the same shape the tests
    // build from snapshot chats, so a lent chat can be compared with the snapshot as one string.
    const char* id = nullptr;
    const char* name = nullptr;
    const char* avatar = nullptr;
    bool group = false;
    devdata_chat_get_id(chat, &id);
    devdata_chat_get_name(chat, &name);
    devdata_chat_get_avatar_tumbnail(chat, &avatar);
    devdata_chat_get_is_group(chat, &group);
    // group is promoted to int by the arg overloads, so it prints as 0 or 1, matching
    // int(chat.group) in the expected strings.
    return QStringLiteral("%1|%2|%3|%4|%5").arg(id, name, avatar).arg(group).arg(messages);
}

// The texts of a chat's messages, one after the other.
QString messageTexts(const Chat* chat, uint32_t count)
{
    QString text;
    // Each message whose lookup or text fails adds nothing. The texts are joined with no
    // separator, so callers compare only the concatenation.
    for (uint32_t m = 0; m < count; ++m) {
        ChatMessage* message = nullptr;
        const char* body = nullptr;
        if (devdata_chat_get_message_index_at(chat, m, &message) && devdata_message_get_text(message, &body))
            text += QString::fromUtf8(body);
    }
    return text;
}

// The order a read of a WhatsApp database ordered by chat, date and row key
// gives: the chats' ids by key, and each chat's message ids.
struct OrderInSql
{
    // Chat ids in the order the query first meets them; the query sorts by session key, so this is
    // the chats' key order.
    std::vector<std::string> chats;
    // Per chat id, the message keys (Z_PK as decimal text) in the query's order.
    std::map<std::string, std::vector<std::string>> messages;
    // Set when a later row of a chat has a smaller key than the one before it. This shows the
    // dates, not the keys, decided the order.
    bool differsFromTheTable = false;  // some chat's rows are not in their table's order
};

// Dates out of the rows' order, equal, missing, real and kept as text (after
// every number in SQLite's order), and the first chat's rows interleaved with
// the last one's; the order SQLite gives them then, into order.
bool shuffleWhatsAppRows(const std::string& path, OrderInSql& order)
{
    // Keys cycle through five kinds of date. Z_PK 6 (6 % 5 = 1) gets 699999994 and Z_PK 11 gets
    // 699999989, so 11 sorts before 6. Keys with remainder 2 all get 699999990 and tie on Z_PK.
    // Remainder 3 gives reals, such as 699999987.5 for key 3. NULLs sort first and the text dates
    // last. The second update moves every third row of the lowest-keyed chat to the highest-keyed
    // one.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK
        && sqlite3_exec(db,
                        "UPDATE ZWAMESSAGE SET ZMESSAGEDATE = CASE Z_PK % 5 WHEN 0 THEN NULL"
                        " WHEN 1 THEN 700000000 - Z_PK WHEN 2 THEN 699999990 WHEN 3 THEN 699999990.5 - Z_PK"
                        " ELSE '2024-0' || (1 + Z_PK % 9) || '-01T10:00:00Z' END;"
                        "UPDATE ZWAMESSAGE SET ZCHATSESSION = (SELECT MAX(ZCHATSESSION) FROM ZWAMESSAGE)"
                        " WHERE Z_PK % 3 = 0 AND ZCHATSESSION = (SELECT MIN(ZCHATSESSION) FROM ZWAMESSAGE);",
                        nullptr, nullptr, nullptr)
            == SQLITE_OK;
    sqlite3_stmt* rows = nullptr;
    // The order to expect: chat key, then date under SQLite's ordering of types, then row key to
    // break ties such as the shared 699999990.
    ok = ok
        && sqlite3_prepare_v2(db,
                              "SELECT s.ZCONTACTJID, m.Z_PK FROM ZWACHATSESSION s JOIN ZWAMESSAGE m"
                              " ON m.ZCHATSESSION = s.Z_PK ORDER BY s.Z_PK, m.ZMESSAGEDATE, m.Z_PK",
                              -1, &rows, nullptr)
            == SQLITE_OK;
    while (ok && sqlite3_step(rows) == SQLITE_ROW) {
        const std::string chat = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
        // operator[] makes an empty list the first time a chat appears, which is when its id is
        // added to order.chats.
        std::vector<std::string>& ids = order.messages[chat];
        if (ids.empty())
            order.chats.push_back(chat);
        const std::string id = std::to_string(sqlite3_column_int64(rows, 1));
        // The keys are compared as numbers because text order would put "100" before "99".
        if (!ids.empty() && std::stoll(ids.back()) > std::stoll(id))
            order.differsFromTheTable = true;
        ids.push_back(id);
    }
    // Finalizing a null statement is a no-op in SQLite, so this also holds when the prepare was
    // skipped or failed.
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return ok;
}

// Adds 24 chats to the WhatsApp database at path, of 1 to 400 messages,
// their keys in another order than the chat table's and their dates out of
// their rows' order; with spoiled (1 to 24) the last row of that chat holds
// a date no calendar reaches. byKey: every chat's id, by key.
bool addManyWhatsAppChats(const std::string& path, int spoiled, std::vector<std::string>& byKey)
{
    // The chats i = 1..24 get keys 5000 - 97 * i, from 4903 down to 2672, so the keys fall as the
    // rows are inserted. Candidate row i goes to chat c = 1 + i % 24 and is kept while i / 24 < 1
    // + (c * 53) % 400: chat 1 keeps 54 rows, chat 8 keeps 25 (424 % 400 = 24) and chat 24 keeps
    // 73. The dates 600000000 + (i * 31) % 1000 wrap around, so later rows can carry earlier
    // dates.
    std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24)"
        " INSERT INTO ZWACHATSESSION (Z_PK, ZCONTACTJID, ZPARTNERNAME, ZSESSIONTYPE, ZLASTMESSAGEDATE)"
        " SELECT 5000 - 97 * i, 'many' || i || '@s.whatsapp.net', 'Many ' || i, 0, 600000000 + (i * 7) % 24 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 24 * 400 - 1)"
        " INSERT INTO ZWAMESSAGE (Z_PK, ZCHATSESSION, ZISFROMME, ZMESSAGEDATE, ZTEXT, ZMESSAGETYPE)"
        " SELECT 100000 + i, 5000 - 97 * (1 + i % 24), i % 2, 600000000 + (i * 31) % 1000, 'm' || i || ' ', 0"
        " FROM n WHERE i / 24 < 1 + ((1 + i % 24) * 53) % 400;";
    // For chat number spoiled, with key 5000 - 97 * spoiled (spoiled = 17 gives 3351), the row
    // with the highest key gets a date that is text, not a number.
    if (spoiled > 0)
        sql += "UPDATE ZWAMESSAGE SET ZMESSAGEDATE = 'no date' WHERE Z_PK = (SELECT MAX(Z_PK) FROM ZWAMESSAGE"
               " WHERE ZCHATSESSION = " + std::to_string(5000 - 97 * spoiled) + ");";
    sqlite3* db = nullptr;
    sqlite3_stmt* chats = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT COALESCE(NULLIF(ZCONTACTJID, ''), Z_PK) FROM ZWACHATSESSION ORDER BY Z_PK",
                              -1, &chats, nullptr)
            == SQLITE_OK;
    while (ok && sqlite3_step(chats) == SQLITE_ROW)
        byKey.push_back(reinterpret_cast<const char*>(sqlite3_column_text(chats, 0)));
    sqlite3_finalize(chats);
    sqlite3_close(db);
    // The fixture's own chats come on top of the 24 added, so every added chat showed up only if
    // more than 24 are listed.
    return ok && byKey.size() > 24;
}

} // namespace

// The test cases share one plain backup of both apps and the snapshot parsed from it in
// initTestCase. Cases that damage or change a backup build their own in a QTemporaryDir.
class TestChatDataParser : public QObject
{
    Q_OBJECT

public:
    // Before the application starts a thread: the mount namespace is the process's own.
    static void initMain() { SmallDisk::mount(); }

private slots:
    void initTestCase();
    void readsBothAppsOfOneBackup();
    void startsWhenOneAskedAppIsThere_data();
    void startsWhenOneAskedAppIsThere();
    void readsChatsAndSenders();
    void readsAttachmentsOfEveryKind();
    void listsTheAppFiles();
    void aFileOfManyMessagesIsListedOnceAmongThousands();
    void decryptedBackupParsesLikePlainOne();
    void readsChangesWaitingInTheWriteAheadLog();
    void textsGoOnPastANul();
    void messagesComeInTheirChatsOrderWhateverTheTablesOrder();
    void asyncParseEndsWithCategoryZero();
    void releasedMessagesLeaveTheChatAndTheOthers();
    void chatsAreLentWholeBeforeTheirResultWhichWaitsForThem();
    void chatsInTheirOrderAreLentInStretchesThenTheirLastMessages();
    void manyChatsInTheirOrderComeByKey_data();
    void manyChatsInTheirOrderComeByKey();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void aDamagedChatDatabaseIsReportedUnreadable_data();
    void aDamagedChatDatabaseIsReportedUnreadable();
    void aFullTemporaryFolderIsNoDamage();

private:
    // Holds every shared backup (plain, encrypted, decrypted) for the whole run.
    QTemporaryDir m_work;
    std::string m_plain;
    // Parsed once from m_plain for both apps; cases read it and do not change it.
    ChatDataSnapshot m_snapshot;
    // Fixed settings for the encrypted backup; the password is handed to the decryption later.
    const ravel::BackupEncryption m_encryption{"open sesame", 1000, 10};
};

void TestChatDataParser::initTestCase()
{
    // A failure in initTestCase stops every case, since they all read m_plain and m_snapshot.
    QVERIFY(m_work.isValid());
    m_plain = m_work.filePath("plain").toStdString();
    std::string error;
    QVERIFY2(ChatBackupFixture::write(m_plain, nullptr, error), error.c_str());
    // Both app categories are asked for together, so m_snapshot holds a result for each.
    m_snapshot = ChatDataSnapshot::parse(m_plain, DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS);
    QVERIFY(m_snapshot.started);
}

void TestChatDataParser::readsBothAppsOfOneBackup()
{
    // Results come in category order: the first app, then the business app.
    QVERIFY(m_snapshot.finished);
    QCOMPARE(m_snapshot.results.size(), size_t(2));
    QCOMPARE(m_snapshot.results[0].category, DEVDATA_CATEGORY_WHATSAPP);
    QCOMPARE(m_snapshot.results[1].category, DEVDATA_CATEGORY_WHATSAPP_BUSINESS);
    QCOMPARE(m_snapshot.results[0].chats.size(), size_t(3));

    const SnapshotChat* shop = m_snapshot.chat(DEVDATA_CATEGORY_WHATSAPP_BUSINESS, "Corner Shop");
    QVERIFY(shop);
    QCOMPARE(shop->messages.size(), size_t(1));
    QCOMPARE(shop->messages[0].text, std::string("Your order has shipped"));
    // The date text reads month-day-year then hours and minutes.
    QCOMPARE(shop->messages[0].date, std::string("01-31-2024 23:59"));
    // The text is on the machine's clock; the real date is the moment itself.
    QCOMPARE(shop->messages[0].realDate, ravel::fixtures::ChatStoreWriter::local(2024, 1, 31, 23, 59));

    // Only the asked category is parsed.
    const ChatDataSnapshot business = ChatDataSnapshot::parse(m_plain, DEVDATA_CATEGORY_WHATSAPP_BUSINESS);
    // Asked for one category, the parse returns just that result, even though the backup holds
    // both apps.
    QCOMPARE(business.results.size(), size_t(1));
    QCOMPARE(business.results[0].category, DEVDATA_CATEGORY_WHATSAPP_BUSINESS);
}

void TestChatDataParser::startsWhenOneAskedAppIsThere_data()
{
    // mask: the categories asked for; started: whether the parse may start; results: how many
    // results it gives.
    QTest::addColumn<devdata_data_category_t>("mask");
    QTest::addColumn<bool>("started");
    QTest::addColumn<int>("results");
    // The first row asks for an app the backup lacks together with one it holds.
    QTest::newRow("one app there, one not") << (DEVDATA_CATEGORY_KIK | DEVDATA_CATEGORY_WHATSAPP) << true << 1;
    QTest::newRow("the app there after two not")
        << (DEVDATA_CATEGORY_LINE | DEVDATA_CATEGORY_VIBER | DEVDATA_CATEGORY_WHATSAPP_BUSINESS) << true << 1;
    // None of the asked apps is in the backup, so the parse does not start and gives nothing.
    QTest::newRow("none there") << (DEVDATA_CATEGORY_KIK | DEVDATA_CATEGORY_LINE | DEVDATA_CATEGORY_VIBER) << false
                                << 0;
}

void TestChatDataParser::startsWhenOneAskedAppIsThere()
{
    // The start decides only whether any asked app is there; the run skips the others.
    QFETCH(devdata_data_category_t, mask);
    QFETCH(bool, started);
    QFETCH(int, results);
    const ChatDataSnapshot snapshot = ChatDataSnapshot::parse(m_plain, mask);
    QCOMPARE(snapshot.started, started);
    // A parse that starts also finishes here, so finished must equal started.
    QCOMPARE(snapshot.finished, started);
    QCOMPARE(snapshot.results.size(), size_t(results));
    // Each result must be of an asked category and one of the two apps the backup holds.
    for (const SnapshotResult& result : snapshot.results)
        QVERIFY(result.category & mask & (DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS));
}

void TestChatDataParser::readsChatsAndSenders()
{
    const SnapshotChat* anna = m_snapshot.chat(DEVDATA_CATEGORY_WHATSAPP, "Anna");
    QVERIFY(anna);
    QVERIFY(!anna->group);
    // The avatar is a local path; its bytes must be the fixture's media for the chat.
    QCOMPARE(fileBytes(anna->avatar), QByteArray::fromStdString(ChatBackupFixture::mediaBytes("anna")));
    const SnapshotMessage& first = anna->messages.at(0);
    QCOMPARE(first.text, std::string(ChatBackupFixture::kHtmlText));
    QCOMPARE(first.date, std::string("03-05-2024 09:07"));
    QCOMPARE(first.contactName, std::string("Anna"));
    QVERIFY(first.starred);
    QVERIFY(!first.fromMe);
    QVERIFY(!first.hasAttachment);
    const SnapshotMessage& reply = anna->messages.at(1);
    QVERIFY(reply.fromMe);
    // A message sent by the device owner has an empty contact name.
    QCOMPARE(reply.contactName, std::string());
    QVERIFY(!reply.starred);

    // The deleted message is found by its minute, not by position, and is flagged abnormal with a
    // replacement text.
    const SnapshotMessage* deleted = messageWithDate(*anna, "03-05-2024 09:20");
    QVERIFY(deleted);
    QVERIFY(deleted->abnormal);
    QCOMPARE(deleted->text, std::string("This message was deleted"));

    const SnapshotChat* family = m_snapshot.chat(DEVDATA_CATEGORY_WHATSAPP, "Family");
    QVERIFY(family);
    QVERIFY(family->group);
    QCOMPARE(family->messages.size(), size_t(3));
    // In the group chat each message names its own sender.
    QCOMPARE(family->messages[0].contactName, std::string("Carl"));
    QVERIFY(family->messages[0].starred);
    QCOMPARE(family->messages[1].contactName, std::string("Dora"));
    QVERIFY(family->messages[2].abnormal);

    // A chat without a name takes the sender's push name; its flags come through.
    const SnapshotChat* eve = m_snapshot.chat(DEVDATA_CATEGORY_WHATSAPP, "Eve");
    QVERIFY(eve);
    QVERIFY(eve->hidden);
    QVERIFY(eve->deleted);
    QVERIFY(eve->messages.empty());
}

void TestChatDataParser::readsAttachmentsOfEveryKind()
{
    const SnapshotChat* anna = m_snapshot.chat(DEVDATA_CATEGORY_WHATSAPP, "Anna");
    QVERIFY(anna);
    struct Expected
    {
        const char* date;
        int type;
        const char* fileName;
        const char* stored;  // the bytes at the local path, null when the backup lacks the file
    };
    // Each row gives a message's minute, its attachment type, the file name shown and the fixture
    // media its stored copy must equal. The document's stored name differs from the name shown, so
    // the bytes come from the stored name.
    const Expected expected[] = {
        {"03-05-2024 09:10", DEVDATA_FILE_IMAGE, "photo.jpg", "photo.jpg"},
        {"03-05-2024 09:11", DEVDATA_FILE_VIDEO, "clip.mp4", "clip.mp4"},
        {"03-05-2024 09:12", DEVDATA_FILE_AUDIO, "voice.opus", "voice.opus"},
        {"03-05-2024 09:13", DEVDATA_FILE_DOCUMENT, "Report 2024.pdf", "4f1c.pdf"},
        {"03-05-2024 09:14", DEVDATA_FILE_STICKER, "sticker.webp", "sticker.webp"},
        {"03-05-2024 09:15", DEVDATA_FILE_CONTACT, "Bob Stone", nullptr},
        {"03-05-2024 09:16", DEVDATA_FILE_LOCATION, "", nullptr},
        {"03-05-2024 09:17", DEVDATA_FILE_LINK, "Example page", nullptr},
        {"03-05-2024 09:18", DEVDATA_FILE_IMAGE, "missing.jpg", nullptr},
        {"03-05-2024 09:21", DEVDATA_FILE_VOICE_CALL, "", nullptr},
    };
    for (const Expected& e : expected) {
        const SnapshotMessage* message = messageWithDate(*anna, e.date);
        QVERIFY2(message && message->hasAttachment, e.date);
        QCOMPARE(message->attachment.type, e.type);
        QCOMPARE(message->attachment.fileName, std::string(e.fileName));
        // Kinds without a stored file (contact, location, link, call) and the image missing from
        // the backup must have an empty local path.
        if (e.stored)
            QCOMPARE(fileBytes(message->attachment.localPath),
                     QByteArray::fromStdString(ChatBackupFixture::mediaBytes(e.stored)));
        else
            QCOMPARE(message->attachment.localPath, std::string());
    }

    const SnapshotMessage* image = messageWithDate(*anna, "03-05-2024 09:10");
    QCOMPARE(image->text, std::string("Sunset"));
    // The image also has a thumbnail copied out, whose bytes must be the fixture's thumbnail.
    QCOMPARE(fileBytes(image->attachment.thumbnailLocalPath),
             QByteArray::fromStdString(ChatBackupFixture::mediaBytes("photo.thumb")));
    // rfind with start 0 tests only whether the path begins with the prefix.
    QVERIFY(image->attachment.relativePath.rfind("Message/Media/", 0) == 0);

    // Voice, contact and location attachments carry JSON content marked with the same identifier.
    const QJsonObject voice = jsonOf(messageWithDate(*anna, "03-05-2024 09:12")->attachment.content);
    QCOMPARE(voice.value("identifier").toString(), QString("RavelChatData"));
    QCOMPARE(voice.value("duration").toInt(), 7000);

    const QJsonObject contact = jsonOf(messageWithDate(*anna, "03-05-2024 09:15")->attachment.content);
    QCOMPARE(contact.value("identifier").toString(), QString("RavelChatData"));
    QCOMPARE(contact.value("contactName").toString(), QString("Bob Stone"));
    QCOMPARE(contact.value("contactNumber").toString(), QString("+49 151 999"));

    const QJsonObject location = jsonOf(messageWithDate(*anna, "03-05-2024 09:16")->attachment.content);
    QCOMPARE(location.value("identifier").toString(), QString("RavelChatData"));
    // The location text puts the place name and its coordinates on two lines.
    QCOMPARE(location.value("text").toString(), QString("Brandenburg Gate\n52.516275, 13.377704"));

    const SnapshotMessage* link = messageWithDate(*anna, "03-05-2024 09:17");
    // For a link the content is the bare URL, while the message text keeps the words around it.
    QCOMPARE(link->attachment.content, std::string("https://example.org/page"));
    QCOMPARE(link->text, std::string("Look: https://example.org/page"));

    // The path that climbs out of the backup is dropped; the message stays.
    const SnapshotMessage* climbing = messageWithDate(*anna, "03-05-2024 09:19");
    QVERIFY(climbing);
    QCOMPARE(climbing->text, std::string("climbing"));
    QCOMPARE(climbing->attachment.relativePath, std::string());
    QCOMPARE(climbing->attachment.localPath, std::string());
}

void TestChatDataParser::listsTheAppFiles()
{
    const SnapshotResult* whatsapp = m_snapshot.result(DEVDATA_CATEGORY_WHATSAPP);
    QVERIFY(whatsapp);
    // Files grouped by attachment type, to count each kind.
    std::map<int, std::vector<SnapshotFile>> byType;
    for (const SnapshotFile& file : whatsapp->files)
        byType[file.type].push_back(file);
    // Both images are listed, including the one whose file the backup lacks.
    QCOMPARE(byType[DEVDATA_FILE_IMAGE].size(), size_t(2));  // one of them missing from the backup
    QCOMPARE(byType[DEVDATA_FILE_VIDEO].size(), size_t(1));
    QCOMPARE(byType[DEVDATA_FILE_AUDIO].size(), size_t(1));
    QCOMPARE(byType[DEVDATA_FILE_STICKER].size(), size_t(1));
    QCOMPARE(byType[DEVDATA_FILE_DOCUMENT].size(), size_t(1));
    QCOMPARE(byType[DEVDATA_FILE_CONTACT].size(), size_t(1));
    QCOMPARE(byType[DEVDATA_FILE_LINK].size(), size_t(1));
    // count, not operator[], so that the check itself creates no location entry; locations are
    // never listed as files.
    QCOMPARE(byType.count(DEVDATA_FILE_LOCATION), size_t(0));

    const SnapshotFile& video = byType[DEVDATA_FILE_VIDEO][0];
    // A length over 8 makes sure a folder part comes before the file name.
    QVERIFY(video.relativePath.size() > 8 && video.relativePath.compare(video.relativePath.size() - 8, 8, "clip.mp4") == 0);
    QCOMPARE(fileBytes(video.localPath), QByteArray::fromStdString(ChatBackupFixture::mediaBytes("clip.mp4")));
    QCOMPARE(byType[DEVDATA_FILE_CONTACT][0].fileName, std::string("Bob Stone"));
    // A contact's listed content is its number, not the JSON the message carries.
    QCOMPARE(byType[DEVDATA_FILE_CONTACT][0].content, std::string("+49 151 999"));
    QCOMPARE(byType[DEVDATA_FILE_LINK][0].content, std::string("https://example.org/page"));
}

// Thousands of pictures, each sent twice: each listed once, however many the
// list already holds.
void TestChatDataParser::aFileOfManyMessagesIsListedOnceAmongThousands()
{
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    // 1500 distinct pictures, 3000 messages.
    constexpr int kPictures = 1500;
    const auto addPictures = [](const std::string& path) {
        sqlite3* db = nullptr;
        const std::string sql =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(2 * kPictures)
            + ") INSERT INTO ZWAMESSAGE (Z_PK, Z_ENT, Z_OPT, ZISFROMME, ZMESSAGETYPE, ZCHATSESSION, ZMEDIAITEM,"
              " ZMESSAGEDATE, ZSTANZAID, ZTEXT) SELECT 100000 + i, 9, 1, 0, 1, (SELECT MIN(Z_PK) FROM ZWACHATSESSION),"
              " 100000 + i, 700000000 + i, 'many' || i, '' FROM n;"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            + std::to_string(2 * kPictures)
            + ") INSERT INTO ZWAMEDIAITEM (Z_PK, Z_ENT, Z_OPT, ZMESSAGE, ZMEDIALOCALPATH) SELECT 100000 + i, 8, 1,"
              " 100000 + i, 'Media/many/' || ((i + 1) / 2) || '.jpg' FROM n;";
        const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK
            && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        QVERIFY(ok);
    };
    std::string error;
    QVERIFY2(AppChatFixture::write(folder, DEVDATA_CATEGORY_WHATSAPP, nullptr, error, addPictures), error.c_str());

    // The third argument asks for the chats in their order, the path a large export takes.
    const ChatDataSnapshot snapshot = ChatDataSnapshot::parse(folder, DEVDATA_CATEGORY_WHATSAPP, true);
    const SnapshotResult* whatsapp = snapshot.result(DEVDATA_CATEGORY_WHATSAPP);
    QVERIFY(whatsapp);
    std::set<std::string> listed;
    int many = 0;
    for (const SnapshotFile& file : whatsapp->files) {
        // Each relative path may be listed only once; files with no path are exempt.
        QVERIFY2(listed.insert(file.relativePath).second || file.relativePath.empty(), file.relativePath.c_str());
        // Counts the listed pictures, which must be exactly 1500: one for each shared path.
        many += file.relativePath.find("/many/") != std::string::npos;
    }
    QCOMPARE(many, kPictures);
    // The first and the last of the shared paths are both listed, with "Message/" put before the
    // stored Media path.
    QVERIFY(listed.count("Message/Media/many/1.jpg") == 1);
    QVERIFY(listed.count("Message/Media/many/" + std::to_string(kPictures) + ".jpg") == 1);
}

void TestChatDataParser::decryptedBackupParsesLikePlainOne()
{
    const std::string encrypted = m_work.filePath("encrypted").toStdString();
    std::string error;
    // The same fixture written with m_encryption, so its content matches m_plain.
    QVERIFY2(ChatBackupFixture::write(encrypted, &m_encryption, error), error.c_str());
    // The parser cannot read the encrypted backup itself.
    QVERIFY(!ChatDataSnapshot::parse(encrypted, DEVDATA_CATEGORY_WHATSAPP).started);

    const std::string decrypted = m_work.filePath("decrypted").toStdString();
    // Decryption writes a plain backup holding only the asked categories' domains.
    QVERIFY(BackupDecryption::run(encrypted, m_encryption.password, decrypted,
                    DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS));
    const ChatDataSnapshot fromDecrypted = ChatDataSnapshot::parse(
        decrypted, DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS);
    QVERIFY(fromDecrypted.finished);

    // relativeTo makes local paths comparable between two backups in different folders.
    const ChatDataSnapshot a = m_snapshot.relativeTo(m_plain);
    const ChatDataSnapshot b = fromDecrypted.relativeTo(decrypted);
    QCOMPARE(b.results.size(), a.results.size());
    // Results, chats and messages are compared by position, so the order must match too.
    for (size_t r = 0; r < a.results.size(); ++r) {
        QCOMPARE(b.results[r].chats.size(), a.results[r].chats.size());
        for (size_t c = 0; c < a.results[r].chats.size(); ++c) {
            const SnapshotChat& x = a.results[r].chats[c];
            const SnapshotChat& y = b.results[r].chats[c];
            QCOMPARE(y.name, x.name);
            QCOMPARE(y.avatar, x.avatar);
            QCOMPARE(y.messages.size(), x.messages.size());
            for (size_t m = 0; m < x.messages.size(); ++m) {
                QCOMPARE(y.messages[m].text, x.messages[m].text);
                QCOMPARE(y.messages[m].date, x.messages[m].date);
                QCOMPARE(y.messages[m].contactName, x.messages[m].contactName);
                QCOMPARE(y.messages[m].attachment.type, x.messages[m].attachment.type);
                QCOMPARE(y.messages[m].attachment.localPath, x.messages[m].attachment.localPath);
                QCOMPARE(y.messages[m].attachment.content, x.messages[m].attachment.content);
            }
        }
        // Only the number of listed files is compared per result.
        QCOMPARE(b.results[r].files.size(), a.results[r].files.size());
    }

    // Only the asked apps' domains are written.
    ravel::BackupReader reader;
    QVERIFY2(reader.open(decrypted), reader.errorText().c_str());
    QVERIFY(!reader.isEncrypted());
    QVERIFY(reader.entries("HomeDomain").empty());
    QCOMPARE(reader.entries("AppDomain-net.whatsapp.WhatsApp").size(), size_t(4));  // file and its three folders
}

void TestChatDataParser::readsChangesWaitingInTheWriteAheadLog()
{
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    // The business backup holds a database without the last message and a log holding it.
    QVERIFY(writeBusinessBackupWithLog(work, folder));

    const ChatDataSnapshot snapshot = ChatDataSnapshot::parse(folder, DEVDATA_CATEGORY_WHATSAPP_BUSINESS);
    const SnapshotChat* shop = snapshot.chat(DEVDATA_CATEGORY_WHATSAPP_BUSINESS, "Corner Shop");
    QVERIFY(shop);
    // The fixture's single message plus the one found only in the log, which comes last.
    QCOMPARE(shop->messages.size(), size_t(2));
    QCOMPARE(shop->messages.back().text, std::string("only in the log"));
}

void TestChatDataParser::textsGoOnPastANul()
{
    QTemporaryDir work;
    const QString database = work.filePath("ChatStorage.sqlite");
    // "NUL[\0] BEL[\a]" and "Corner\0Shop", stored with their NULs.
    QVERIFY(editBusinessDatabase(database,
                                 "UPDATE ZWAMESSAGE SET ZTEXT = CAST(X'4E554C5B005D2042454C5B075D' AS TEXT);"
                                 "UPDATE ZWACHATSESSION SET ZPARTNERNAME = CAST(X'436F726E65720053686F70' AS TEXT)"
                                 " WHERE ZPARTNERNAME = 'Corner Shop';"));
    const std::string folder = work.filePath("backup").toStdString();
    // Only the database is backed up, with no log, so the changed texts are all in the file
    // itself.
    QVERIFY(writeBusinessBackup(folder, {{"ChatStorage.sqlite", database}}));

    const ChatDataSnapshot snapshot = ChatDataSnapshot::parse(folder, DEVDATA_CATEGORY_WHATSAPP_BUSINESS);
    // The NUL shows as U+FFFD, and what follows it stays.
    const SnapshotChat* shop = snapshot.chat(DEVDATA_CATEGORY_WHATSAPP_BUSINESS, "Corner\xEF\xBF\xBDShop");
    QVERIFY(shop);
    int whole = 0;
    for (const SnapshotMessage& message : shop->messages) {
        // A text cut at its NUL would read "NUL[".
        QVERIFY(message.text != "NUL[");
        whole += message.text == "NUL[\xEF\xBF\xBD] BEL[\a]" ? 1 : 0;
    }
    QVERIFY(whole > 0);
}

void TestChatDataParser::messagesComeInTheirChatsOrderWhateverTheTablesOrder()
{
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    OrderInSql expected;
    bool shuffled = false;
    std::string error;
    // The rows are shuffled in the database before the backup is written from it.
    QVERIFY2(AppChatFixture::write(folder, DEVDATA_CATEGORY_WHATSAPP, nullptr, error,
                                   [&](const std::string& path) { shuffled = shuffleWhatsAppRows(path, expected); }),
             error.c_str());
    QVERIFY(shuffled);
    // Without rows reordered by their dates, this case would prove nothing about order.
    QVERIFY(expected.differsFromTheTable);
    QVERIFY(expected.chats.size() >= 2);

    const ChatDataSnapshot snapshot = ChatDataSnapshot::parse(folder, DEVDATA_CATEGORY_WHATSAPP);
    const SnapshotResult* result = snapshot.result(DEVDATA_CATEGORY_WHATSAPP);
    QVERIFY(result);
    // Each chat's messages in SQLite's order (rows that make no message left out)...
    std::vector<const SnapshotMessage*> walked;  // every chat's messages, the chats by key
    for (const std::string& id : expected.chats) {
        const auto chat = std::find_if(result->chats.begin(), result->chats.end(),
                                       [&](const SnapshotChat& each) { return each.id == id; });
        QVERIFY2(chat != result->chats.end(), id.c_str());
        std::vector<std::string> ids;
        for (const SnapshotMessage& message : chat->messages) {
            ids.push_back(message.id);
            walked.push_back(&message);
        }
        std::vector<std::string> made;
        // The query's keys are kept only when they made a message, in the query's order; the
        // messages the chat holds must match them exactly.
        for (const std::string& key : expected.messages[id]) {
            if (std::find(ids.begin(), ids.end(), key) != ids.end())
                made.push_back(key);
        }
        QCOMPARE(ids, made);
    }
    // ...and the files listed in the order of their messages, the chats by key.
    std::size_t last = 0;
    for (const SnapshotFile& file : result->files) {
        const auto message = std::find_if(walked.begin() + static_cast<std::ptrdiff_t>(last), walked.end(),
                                          [&](const SnapshotMessage* each) {
                                              return each->hasAttachment && each->attachment.type == file.type
                                                  && each->attachment.fileName == file.fileName;
                                          });
        QVERIFY2(message != walked.end(), file.fileName.c_str());
        // The next search starts one past the match, so a file cannot match the same message
        // twice.
        last = static_cast<std::size_t>(message - walked.begin()) + 1;
    }
    QVERIFY(!result->files.empty());
    // Asked in their chats' order, as an export's scan asks, the result is the same.
    const ChatDataSnapshot inOrder = ChatDataSnapshot::parse(folder, DEVDATA_CATEGORY_WHATSAPP, true);
    const SnapshotResult* ordered = inOrder.result(DEVDATA_CATEGORY_WHATSAPP);
    QVERIFY(ordered);
    QVERIFY(*ordered == *result);
}

void TestChatDataParser::asyncParseEndsWithCategoryZero()
{
    struct Seen
    {
        // The callback runs on the parser's thread while the test reads the list, so both sides
        // lock.
        QMutex mutex;
        QList<quint64> categories;
    } seen;
    auto callback = [](parse_result result, void* context) {
        auto* s = static_cast<Seen*>(context);
        QMutexLocker lock(&s->mutex);
        s->categories.append(result.category);
        devdata_parser_release_parse_result(result);
    };
    devdata_parser_t* parser = devdata_parser_new(1);
    // With 1 as the fourth argument the call returns before the parse ends, and the results come
    // later on another thread.
    QVERIFY(devdata_parser_start_parse_data(parser, m_plain.c_str(),
                                            DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS, 1,
                                            callback, &seen));
    auto categories = [&seen]() {
        QMutexLocker lock(&seen.mutex);
        return seen.categories;
    };
    // Waits for three callbacks: one per app, then the closing result of category 0.
    WAIT_FOR_COMPARE(categories().size(), 3);
    QCOMPARE(categories(), (QList<quint64>{DEVDATA_CATEGORY_WHATSAPP, DEVDATA_CATEGORY_WHATSAPP_BUSINESS, 0}));
    // The parser is released only once the closing result has arrived.
    devdata_parser_release(parser);
}

void TestChatDataParser::releasedMessagesLeaveTheChatAndTheOthers()
{
    // What the callback saw of each chat: before and after its messages were freed.
    struct Seen
    {
        QStringList before;
        QStringList after;
        QList<uint32_t> countsAfter;
        // Stays true only if every released chat refuses to give message 0.
        bool indexRefused = true;
    } seen;
    auto callback = [](parse_result result, void* context) {
        auto* s = static_cast<Seen*>(context);
        uint32_t chats = 0;
        // Runs before this result is released; each chat is read, then its messages freed.
        devdata_chat_data_get_chat_count(result.data, &chats);
        // Chats freed one by one: every later chat still reads in full.
        for (uint32_t i = 0; i < chats; ++i) {
            Chat* chat = nullptr;
            devdata_chat_data_get_chat_index_at(result.data, i, &chat);
            uint32_t count = 0;
            devdata_chat_get_message_count(chat, &count);
            s->before << QStringLiteral("%1|%2").arg(chatFields(chat, count), messageTexts(chat, count));
            devdata_chat_release_messages(chat);
            // Releasing twice must be harmless.
            devdata_chat_release_messages(chat);
            // Starts at 99, so a getter that writes nothing fails the compare with 0.
            uint32_t left = 99;
            devdata_chat_get_message_count(chat, &left);
            s->countsAfter << left;
            ChatMessage* message = nullptr;
            s->indexRefused = s->indexRefused && !devdata_chat_get_message_index_at(chat, 0, &message);
            // count is the one read before the release, so matching the start of before shows the
            // chat's own fields survive the release.
            s->after << chatFields(chat, count);
        }
        // A null chat is passed to show the release ignores it.
        devdata_chat_release_messages(nullptr);
        devdata_parser_release_parse_result(result);
    };
    devdata_parser_t* parser = devdata_parser_new(1);
    // With 0 the call returns after all callbacks ran, so seen is complete when the parser is
    // released.
    QVERIFY(devdata_parser_start_parse_data(parser, m_plain.c_str(), DEVDATA_CATEGORY_WHATSAPP, 0, callback, &seen));
    devdata_parser_release(parser);

    const SnapshotResult* whatsapp = m_snapshot.result(DEVDATA_CATEGORY_WHATSAPP);
    QVERIFY(whatsapp);
    QCOMPARE(seen.before.size(), int(whatsapp->chats.size()));
    for (int i = 0; i < seen.before.size(); ++i) {
        const SnapshotChat& chat = whatsapp->chats[size_t(i)];
        std::string text;
        for (const SnapshotMessage& message : chat.messages)
            text += message.text;
        // Each chat's string ends with its texts and holds its message count, matching the
        // snapshot in the same order.
        QVERIFY(seen.before[i].endsWith(QString::fromStdString(text)));
        QVERIFY(seen.before[i].contains(QStringLiteral("|%1|").arg(chat.messages.size())));
        // after, plus the '|' that begins the texts, must start before: the fields did not change.
        QVERIFY(seen.before[i].startsWith(seen.after[i] + QLatin1Char('|')));
        QCOMPARE(seen.countsAfter[i], 0u);
    }
    QVERIFY(seen.indexRefused);
}

void TestChatDataParser::chatsAreLentWholeBeforeTheirResultWhichWaitsForThem()
{
    // What the chat callback and the parse callback saw, in order.
    struct Seen
    {
        QMutex mutex;
        QList<quint64> lentCategories;
        QList<Chat*> lent;
        QStringList lentChats;
        QList<parse_result> results;
        bool resultsCameAfterTheirChats = true;
    } seen;
    // Called as each chat is read whole, before the result holding it.
    auto chatRead = [](devdata_data_category_t category, Chat* chat, void* context) {
        auto* s = static_cast<Seen*>(context);
        uint32_t count = 0;
        devdata_chat_get_message_count(chat, &count);
        QMutexLocker lock(&s->mutex);
        s->lentCategories << category;
        s->lent << chat;
        s->lentChats << QStringLiteral("%1|%2").arg(chatFields(chat, count), messageTexts(chat, count));
    };
    // The closing result of category none is skipped; the rest are kept unreleased, for the
    // releases below.
    auto parsed = [](parse_result result, void* context) {
        auto* s = static_cast<Seen*>(context);
        QMutexLocker lock(&s->mutex);
        if (result.category == DEVDATA_CATEGORY_NONE)
            return;
        uint32_t chats = 0;
        devdata_chat_data_get_chat_count(result.data, &chats);
        for (uint32_t i = 0; i < chats; ++i) {
            Chat* chat = nullptr;
            devdata_chat_data_get_chat_index_at(result.data, i, &chat);
            // Every chat of the result must already have been lent exactly once.
            s->resultsCameAfterTheirChats = s->resultsCameAfterTheirChats && s->lent.count(chat) == 1;
        }
        s->results << result;
    };
    devdata_parser_t* parser = devdata_parser_new(1);
    QVERIFY(devdata_parser_set_chat_read_callback(parser, chatRead, &seen));
    QVERIFY(devdata_parser_start_parse_data(parser, m_plain.c_str(),
                                            DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS, 0, parsed,
                                            &seen));
    devdata_parser_release(parser);

    QVERIFY(seen.resultsCameAfterTheirChats);
    QCOMPARE(seen.results.size(), 2);
    // Each chat of the snapshot, read without the chat callback, lent once and whole.
    QStringList expected;
    for (const SnapshotResult& result : m_snapshot.results) {
        for (const SnapshotChat& chat : result.chats) {
            std::string text;
            for (const SnapshotMessage& message : chat.messages)
                text += message.text;
            // Built the same way as the chat callback's strings, from the snapshot read without
            // that callback.
            expected << QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(QString::fromStdString(chat.id), QString::fromStdString(chat.name),
                                 QString::fromStdString(chat.avatar))
                            .arg(int(chat.group))
                            .arg(chat.messages.size())
                            .arg(QString::fromStdString(text));
        }
    }
    // Sorted on both sides, since chats may be lent in another order than the snapshot's.
    QStringList lentChats = seen.lentChats;
    lentChats.sort();
    expected.sort();
    QCOMPARE(lentChats, expected);
    // As many chats of the first app lent as the snapshot has.
    QCOMPARE(seen.lentCategories.count(DEVDATA_CATEGORY_WHATSAPP), int(m_snapshot.results[0].chats.size()));

    // A result is freed only once its lent chats are given back, here later by another thread.
    std::atomic<int> givenBack{0};
    // Gives every lent chat back after 200 ms, while the main thread is already releasing the
    // results.
    std::thread releaser([&seen, &givenBack] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (Chat* chat : qAsConst(seen.lent)) {
            ++givenBack;
            devdata_chat_release_messages(chat);
        }
    });
    // Each release waits until the result's lent chats are given back.
    for (const parse_result& result : qAsConst(seen.results))
        devdata_parser_release_parse_result(result);
    // This holds only if the releases waited for the releaser's loop; otherwise givenBack could
    // still be 0 from the sleep.
    QCOMPARE(givenBack.load(), seen.lent.size());
    releaser.join();
}

void TestChatDataParser::chatsInTheirOrderAreLentInStretchesThenTheirLastMessages()
{
    // What each chat was lent as: its stretches, then itself ("fields|texts" each).
    struct Seen
    {
        QMutex mutex;
        // For each chat, in arrival order, the strings of its stretches and then of the chat
        // itself.
        std::map<Chat*, QStringList> parts;
        QList<Chat*> stretches;
        QList<Chat*> lent;
        QList<parse_result> results;
        // Becomes true if any stretch arrives after its chat was lent whole.
        bool stretchAfterItsChat = false;
    } seen;
    auto chatRead = [](devdata_data_category_t, Chat* chat, void* context) {
        auto* s = static_cast<Seen*>(context);
        uint32_t count = 0;
        devdata_chat_get_message_count(chat, &count);
        QMutexLocker lock(&s->mutex);
        s->parts[chat] << chatFields(chat, count) + QLatin1Char('|') + messageTexts(chat, count);
        s->lent << chat;
    };
    auto stretchRead = [](devdata_data_category_t, Chat* chat, Chat* stretch, void* context) {
        auto* s = static_cast<Seen*>(context);
        uint32_t count = 0;
        devdata_chat_get_message_count(stretch, &count);
        QMutexLocker lock(&s->mutex);
        // s->lent holds chats already lent whole, so a stretch for one of them came too late.
        s->stretchAfterItsChat = s->stretchAfterItsChat || s->lent.contains(chat);
        s->parts[chat] << chatFields(stretch, count) + QLatin1Char('|') + messageTexts(stretch, count);
        s->stretches << stretch;
    };
    // Two messages per stretch, so the three-message group chat is split.
    constexpr uint32_t kStretch = 2;
    devdata_parser_t* parser = devdata_parser_new(1);
    // The options are set before the parse starts.
    QVERIFY(devdata_parser_set_chats_in_their_order(parser, true));
    QVERIFY(devdata_parser_set_chat_read_callback(parser, chatRead, &seen));
    QVERIFY(devdata_parser_set_chat_stretch_read_callback(parser, kStretch, stretchRead, &seen));
    QVERIFY(devdata_parser_start_parse_data(parser, m_plain.c_str(), DEVDATA_CATEGORY_WHATSAPP, 0, keepResult,
                                            &seen.results));
    devdata_parser_release(parser);

    QVERIFY(!seen.stretchAfterItsChat);
    QCOMPARE(seen.results.size(), 1);
    // Each chat of the snapshot, read whole: its messages in stretches of
    // kStretch in its order, then those left (none when they filled one).
    const SnapshotResult* whatsapp = m_snapshot.result(DEVDATA_CATEGORY_WHATSAPP);
    QVERIFY(whatsapp);
    // The string a stretch or chat gives for messages first to end, with the chat's own fields.
    const auto part = [](const SnapshotChat& chat, std::size_t first, std::size_t end) {
        QString text;
        for (std::size_t i = first; i < end; ++i)
            text += QString::fromStdString(chat.messages[i].text);
        return QStringLiteral("%1|%2|%3|%4|%5|%6")
            .arg(QString::fromStdString(chat.id), QString::fromStdString(chat.name), QString::fromStdString(chat.avatar))
            .arg(int(chat.group))
            .arg(end - first)
            .arg(text);
    };
    bool split = false;
    for (std::size_t i = 0; i < whatsapp->chats.size(); ++i) {
        const SnapshotChat& chat = whatsapp->chats[i];
        Chat* lent = nullptr;
        QVERIFY(devdata_chat_data_get_chat_index_at(seen.results[0].data, uint32_t(i), &lent));
        QStringList expected;
        std::size_t first = 0;
        // A chat of 3 messages gives a stretch for [0, 2) and then a last part for [2, 3). A chat
        // of 4 gives two stretches and a last part of 0 messages.
        for (; first + kStretch <= chat.messages.size(); first += kStretch)
            expected << part(chat, first, first + kStretch);
        expected << part(chat, first, chat.messages.size());
        QCOMPARE(seen.parts[lent], expected);
        // At least one chat must be longer than a stretch, or no splitting was tested.
        split = split || chat.messages.size() > kStretch;
    }
    QVERIFY(split);
    // Stretches are given back first, then the chats, then the result.
    for (Chat* stretch : qAsConst(seen.stretches))
        devdata_chat_release_stretch(stretch);
    for (Chat* chat : qAsConst(seen.lent))
        devdata_chat_release_messages(chat);
    devdata_parser_release_parse_result(seen.results[0]);
}

void TestChatDataParser::manyChatsInTheirOrderComeByKey_data()
{
    // 17 spoils chat 17, the one with key 3351.
    QTest::addColumn<int>("spoiled");        // the chat whose last row has no date, 0: none
    // 3 stops the parse when the third chat is lent whole.
    QTest::addColumn<int>("stopAfterChats");  // lent chats after which the parse is stopped, 0: never
    QTest::newRow("whole") << 0 << 0;
    QTest::newRow("a date no calendar reaches in a later chat") << 17 << 0;
    QTest::newRow("stopped while read") << 0 << 3;
}

// Chats read several at once still come one after another by key, each in
// stretches then whole, as the messages of one query ordered by chat; a row
// that cannot be read in a later chat fails the read, and a stop ends it.
void TestChatDataParser::manyChatsInTheirOrderComeByKey()
{
    QFETCH(int, spoiled);
    QFETCH(int, stopAfterChats);
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    std::vector<std::string> byKey;
    bool added = false;
    std::string error;
    QVERIFY2(AppChatFixture::write(folder, DEVDATA_CATEGORY_WHATSAPP, nullptr, error,
                                   [&](const std::string& path) { added = addManyWhatsAppChats(path, spoiled, byKey); }),
             error.c_str());
    QVERIFY(added);

    struct Seen
    {
        // Kept here so the chat callback can stop the parse it belongs to.
        devdata_parser_t* parser = nullptr;
        int stopAfterChats = 0;
        QMutex mutex;
        std::vector<std::string> touched;  // each chat's id once, as it was first lent or lent a stretch of
        std::map<std::string, QString> texts;
        int lent = 0;
        QList<parse_result> results;
        // chat gives the id; part gives the messages, which may be a stretch or the chat's own
        // last messages.
        void touch(const Chat* chat, const Chat* part)
        {
            const char* id = nullptr;
            devdata_chat_get_id(chat, &id);
            uint32_t count = 0;
            devdata_chat_get_message_count(part, &count);
            // An id is recorded only when first seen, so touched keeps the order the chats began.
            if (std::find(touched.begin(), touched.end(), id) == touched.end())
                touched.push_back(id);
            texts[id] += messageTexts(part, count);
        }
    } seen;
    // Each chat and stretch given back at once: a read that fails frees its chats once they are.
    auto chatRead = [](devdata_data_category_t, Chat* chat, void* context) {
        auto* s = static_cast<Seen*>(context);
        QMutexLocker lock(&s->mutex);
        s->touch(chat, chat);
        // Each chat is given back before the next is lent.
        devdata_chat_release_messages(chat);
        // Counts every chat lent whole and stops once, when the count reaches stopAfterChats; with
        // 0 it never does.
        if (++s->lent == s->stopAfterChats)
            devdata_parser_stop_parse_data(s->parser);
    };
    auto stretchRead = [](devdata_data_category_t, Chat* chat, Chat* stretch, void* context) {
        auto* s = static_cast<Seen*>(context);
        QMutexLocker lock(&s->mutex);
        s->touch(chat, stretch);
        devdata_chat_release_stretch(stretch);
    };
    seen.parser = devdata_parser_new(1);
    seen.stopAfterChats = stopAfterChats;
    QVERIFY(devdata_parser_set_chats_in_their_order(seen.parser, true));
    QVERIFY(devdata_parser_set_chat_read_callback(seen.parser, chatRead, &seen));
    // A stretch of three: a reader ahead holds as few before it waits.
    QVERIFY(devdata_parser_set_chat_stretch_read_callback(seen.parser, 3, stretchRead, &seen));
    // The return is not checked, since the spoiled and stopped rows are meant to end without a
    // result.
    devdata_parser_start_parse_data(seen.parser, folder.c_str(), DEVDATA_CATEGORY_WHATSAPP, 0, keepResult,
                                    &seen.results);
    devdata_data_category_t unknownVersion = DEVDATA_CATEGORY_NONE;
    // Read before release, while the parser still exists.
    QVERIFY(devdata_parser_get_unknown_version_categories(seen.parser, &unknownVersion));
    devdata_parser_release(seen.parser);
    // The results are released even when a QVERIFY below returns early.
    const auto release = qScopeGuard([&seen] {
        for (const parse_result& result : qAsConst(seen.results))
            devdata_parser_release_parse_result(result);
    });

    if (spoiled > 0 || stopAfterChats > 0) {
        QVERIFY(seen.results.isEmpty());
        // A date the parser cannot read is reported as an unknown version; a stop reports nothing.
        QCOMPARE(unknownVersion, spoiled > 0 ? DEVDATA_CATEGORY_WHATSAPP : DEVDATA_CATEGORY_NONE);
        // Stopped after 3 of more than 24 chats, fewer than half may have begun.
        if (stopAfterChats > 0)
            QVERIFY(seen.touched.size() < byKey.size() / 2);
        return;
    }
    QCOMPARE(seen.results.size(), 1);
    QCOMPARE(unknownVersion, DEVDATA_CATEGORY_NONE);
    // The chats of messages, as a read in the table's order makes them, by key.
    const ChatDataSnapshot snapshot = ChatDataSnapshot::parse(folder, DEVDATA_CATEGORY_WHATSAPP);
    const SnapshotResult* whole = snapshot.result(DEVDATA_CATEGORY_WHATSAPP);
    QVERIFY(whole);
    std::vector<std::string> expected;
    // Each chat's texts, from stretches and its last part, must match a plain parse of the same
    // backup.
    for (const std::string& id : byKey) {
        const auto chat = std::find_if(whole->chats.begin(), whole->chats.end(),
                                       [&](const SnapshotChat& each) { return each.id == id; });
        QVERIFY2(chat != whole->chats.end(), id.c_str());
        QString text;
        for (const SnapshotMessage& message : chat->messages)
            text += QString::fromStdString(message.text);
        QCOMPARE(seen.texts[id], text);
        // Only chats with messages are expected, since one without might never be lent.
        if (!chat->messages.empty())
            expected.push_back(id);
    }
    std::vector<std::string> touched;
    // Keeps only expected ids, in the order they began, which must be key order.
    for (const std::string& id : seen.touched) {
        if (std::find(expected.begin(), expected.end(), id) != expected.end())
            touched.push_back(id);
    }
    QCOMPARE(touched, expected);
}

void TestChatDataParser::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("truncated Manifest.plist") << "Manifest.plist:truncate";
    QTest::newRow("hostile Manifest.plist") << "Manifest.plist:garbage";
    QTest::newRow("damaged Manifest.db") << "Manifest.db:garbage";
    QTest::newRow("missing Manifest.db") << "Manifest.db:remove";
    QTest::newRow("missing ChatStorage.sqlite") << "ChatStorage:remove";
}

void TestChatDataParser::refusesWhatItCannotRead()
{
    QFETCH(QString, damage);
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    std::string error;
    QVERIFY2(ChatBackupFixture::write(folder, nullptr, error), error.c_str());
    // The damage text is "file:how": the file to damage and whether to remove, truncate or
    // overwrite it.
    const QString target = QString::fromStdString(folder) + "/" + damage.section(':', 0, 0);
    const QString how = damage.section(':', 1);
    // The database is stored under its fileId, in a folder named by the id's first two characters.
    // Removing it leaves its manifest entry.
    if (damage.startsWith("ChatStorage")) {
        ravel::BackupReader reader;
        QVERIFY(reader.open(folder));
        for (const auto& entry : reader.entries())
            if (entry.relativePath == "ChatStorage.sqlite")
                QVERIFY(QFile::remove(QString::fromStdString(folder + "/" + entry.fileId.substr(0, 2) + "/" + entry.fileId)));
    } else if (how == "remove") {
        QVERIFY(QFile::remove(target));
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        file.resize(0);
        // Truncating keeps the first half of the bytes; "garbage" replaces them with 4096 filler
        // bytes.
        file.write(how == "truncate" ? bytes.left(bytes.size() / 2) : QByteArray(4096, '\x5a'));
    }

    const ChatDataSnapshot snapshot = ChatDataSnapshot::parse(folder, DEVDATA_CATEGORY_WHATSAPP);
    if (damage == "ChatStorage:remove") {
        // Listed in the manifest, gone from the folder: the parse runs and reports no chats.
        QVERIFY(!snapshot.started || snapshot.results.empty());
    } else {
        QVERIFY(!snapshot.started);
        QVERIFY(snapshot.results.empty());
    }

    devdata_scanner_t* scanner = devdata_scanner_new();
    devdata_backup_info_array_t* found = devdata_backup_info_array_new();
    QVERIFY(devdata_scanner_set_scan_options(scanner, DEVDATA_CATEGORY_WHATSAPP));
    QVERIFY(devdata_scanner_start_scan_backup(scanner, found, folder.c_str(), 0));
    bool finished = false;
    // The scan runs in the background, so the test waits for it to finish.
    WAIT_FOR(devdata_scanner_is_finished(scanner, &finished) && finished);
    // With Manifest.db removed the folder is not found as a backup at all.
    if (damage == "Manifest.db:remove") {
        // Without its manifest a folder is no backup.
        QCOMPARE(devdata_backup_info_array_get_count(found), 0u);
    } else if (damage != "ChatStorage:remove") {
        // The rest stay listed, marked damaged, so that opening one says so.
        QCOMPARE(devdata_backup_info_array_get_count(found), 1u);
        bool damaged = false;
        QVERIFY(devdata_backup_info_get_is_damaged(devdata_backup_info_array_get_item(found, 0), &damaged));
        QVERIFY(damaged);
    }
    devdata_backup_info_array_release(found);
    devdata_scanner_release(scanner);
}

void TestChatDataParser::aDamagedChatDatabaseIsReportedUnreadable_data()
{
    QTest::addColumn<int>("damage"); // -1: none
    QTest::newRow("sound") << -1;
    // One row for each kind of damage from Scrambled to WithoutTables.
    for (int damage = BackupDamage::Scrambled; damage <= BackupDamage::WithoutTables; ++damage)
        QTest::newRow(qPrintable(BackupDamage::kindNames().at(damage))) << damage;
}

// The app whose database cannot be read gives no result and is named unreadable;
// the other app of the same backup is read as always.
void TestChatDataParser::aDamagedChatDatabaseIsReportedUnreadable()
{
    QFETCH(int, damage);
    QTemporaryDir work;
    const QString folder = work.filePath("backup");
    std::string error;
    QVERIFY2(ChatBackupFixture::write(folder.toStdString(), nullptr, error), error.c_str());
    // Only the first app's database is spoiled; the business app's stays sound.
    if (damage >= 0)
        QVERIFY(BackupDamage::spoil(folder, QLatin1String(ChatBackupFixture::kWhatsAppDomain),
                                    QStringLiteral("ChatStorage.sqlite"), BackupDamage::Kind(damage)));
    QList<quint64> categories;
    devdata_parser_t* parser = devdata_parser_new(1);
    QVERIFY(devdata_parser_start_parse_data(parser, folder.toUtf8().constData(),
                                            DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS, 0,
                                            keepCategory, &categories));
    // Both are read after the parse returns, since the fourth argument is 0.
    devdata_data_category_t unreadable = 0;
    devdata_data_category_t unknownVersion = 0;
    QVERIFY(devdata_parser_get_unreadable_categories(parser, &unreadable));
    QVERIFY(devdata_parser_get_unknown_version_categories(parser, &unknownVersion));
    devdata_parser_release(parser);
    if (damage < 0) {
        QCOMPARE(unreadable, DEVDATA_CATEGORY_NONE);
        QCOMPARE(unknownVersion, DEVDATA_CATEGORY_NONE);
        // Undamaged: both results, then the closing 0.
        QCOMPARE(categories, (QList<quint64>{DEVDATA_CATEGORY_WHATSAPP, DEVDATA_CATEGORY_WHATSAPP_BUSINESS, 0}));
    } else {
        // Tables of other names pass SQLite's check, but no version of the app opens such a store: damage.
        QCOMPARE(unreadable, DEVDATA_CATEGORY_WHATSAPP);
        QCOMPARE(unknownVersion, DEVDATA_CATEGORY_NONE);
        // Damaged: the first app gives no result and is named unreadable, while the business app
        // still comes through.
        QCOMPARE(categories, (QList<quint64>{DEVDATA_CATEGORY_WHATSAPP_BUSINESS, 0}));
    }
}

// A database with its log is read from a copy in the temporary folder: that
// folder full, the parse reports the full disk, not a damaged database, and the
// next parse with room reads the backup and forgets it.
void TestChatDataParser::aFullTemporaryFolderIsNoDamage()
{
    if (SmallDisk::fullFolder().isEmpty())
        QSKIP(SmallDisk::kUnavailable);
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    QVERIFY(writeBusinessBackupWithLog(work, folder));
    devdata_parser_t* parser = devdata_parser_new(1);
    // One parser runs both parses, so the second must clear what the first found.
    const auto release = qScopeGuard([parser] { devdata_parser_release(parser); });
    for (const bool full : {true, false}) {
        QList<quint64> categories;
        {
            // While temporary holds a value, the temporary folder is the full one; it is reset
            // once the parse has returned.
            std::optional<TemporaryFolderAt> temporary;
            if (full)
                temporary.emplace(SmallDisk::fullFolder());
            QVERIFY(devdata_parser_start_parse_data(parser, folder.c_str(), DEVDATA_CATEGORY_WHATSAPP_BUSINESS, 0,
                                                    keepCategory, &categories));
        }
        // Both start at the opposite of the expected value, so a getter that writes nothing fails.
        bool foundFull = !full;
        devdata_data_category_t unreadable = DEVDATA_CATEGORY_WHATSAPP_BUSINESS;
        QVERIFY(devdata_parser_get_found_disk_full(parser, &foundFull));
        QVERIFY(devdata_parser_get_unreadable_categories(parser, &unreadable));
        QCOMPARE(foundFull, full);
        QCOMPARE(unreadable, DEVDATA_CATEGORY_NONE);
        // With the folder full only the closing 0 arrives, yet the category is not called
        // unreadable.
        QCOMPARE(categories, full ? QList<quint64>{0} : (QList<quint64>{DEVDATA_CATEGORY_WHATSAPP_BUSINESS, 0}));
    }
    bool full = true;
    // A null parser is refused.
    QVERIFY(!devdata_parser_get_found_disk_full(nullptr, &full));
}

QTEST_GUILESS_MAIN(TestChatDataParser)
#include "tst_chatdataparser.moc"
