/*
 * Describes, for each chat app the library reads, the database file and tables that hold its
 * messages. It lists SQL scripts that change a built database, each paired with the
 * ravel::ChatDatabaseState a reader should report. casesOf joins two scripts every app gets with
 * app-specific ones, and datesSetTo turns a value from dates into an UPDATE. runSql applies a
 * script; rowCount and columnsOf read the result through sqlite3, each with its own connection.
 */
#include "ChatDataCases.h"

#include <sqlite3.h>

#include <QFile>

using State = ravel::ChatDatabaseState;

const ChatDataApp ChatDataCases::kLine{DEVDATA_CATEGORY_LINE, "jp.naver.line", "AppDomainGroup-group.com.linecorp.line",
                                       "AppDomain-jp.naver.line", "Line.sqlite", "ZMESSAGE", "ZTEXT", "ZLATITUDE",
                                       "ZCHAT", "ZTIMESTAMP"};
const ChatDataApp ChatDataCases::kKik{DEVDATA_CATEGORY_KIK, "com.kik.chat", "AppDomainGroup-group.com.kik.chat", nullptr,
                                      "kik.sqlite", "ZKIKMESSAGE", "ZBODY", "ZRECEIVEDTIMESTAMP", "ZKIKCHAT",
                                      "ZTIMESTAMP"};
const ChatDataApp ChatDataCases::kViber{DEVDATA_CATEGORY_VIBER, "com.viber", "AppDomainGroup-group.viber.share.container",
                                        "AppDomain-com.viber", "Contacts.data", "ZVIBERMESSAGE", "ZTEXT", "ZMETADATA",
                                        "ZCONVERSATION", "ZDATE"};
// kWhatsApp and kWhatsAppBusiness share file and table names and differ only in category, bundle
// id and group domain; kKik and both of these pass nullptr where the others give an app domain.
const ChatDataApp ChatDataCases::kWhatsApp{DEVDATA_CATEGORY_WHATSAPP, "net.whatsapp.WhatsApp",
                                           "AppDomainGroup-group.net.whatsapp.WhatsApp.shared", nullptr,
                                           "ChatStorage.sqlite", "ZWAMESSAGE", "ZTEXT", "ZSTARRED", "ZWACHATSESSION",
                                           "ZMESSAGEDATE"};
const ChatDataApp ChatDataCases::kWhatsAppBusiness{DEVDATA_CATEGORY_WHATSAPP_BUSINESS, "net.whatsapp.WhatsAppSMB",
                                                   "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared", nullptr,
                                                   "ChatStorage.sqlite", "ZWAMESSAGE", "ZTEXT", "ZSTARRED",
                                                   "ZWACHATSESSION", "ZMESSAGEDATE"};

const std::vector<ChatDataApp>& ChatDataCases::everyApp()
{
    static const std::vector<ChatDataApp> apps{kLine, kKik, kViber, kWhatsApp, kWhatsAppBusiness};
    return apps;
}

// A category that matches no app returns kWhatsApp rather than failing.
const ChatDataApp& ChatDataCases::appOf(devdata_data_category_t category)
{
    for (const ChatDataApp& app : everyApp()) {
        if (app.category == category)
            return app;
    }
    return kWhatsApp;
}

std::vector<ChatDataCase> ChatDataCases::casesOf(const ChatDataApp& app)
{
    // A table's rows again in a table of the same name without its
    // primary key, every row once more.
    const auto doubled = [](const char* table) {
        // CREATE TABLE AS copies columns and rows but no constraints, so the renamed copy has no
        // primary key. The final INSERT then adds every row again: SQLite reads the whole source
        // of an INSERT ... SELECT on the same table first, so 4 rows become 8.
        return QStringLiteral("CREATE TABLE copied AS SELECT * FROM %1; DROP TABLE %1;"
                              " ALTER TABLE copied RENAME TO %1; INSERT INTO %1 SELECT * FROM %1")
            .arg(QString::fromLatin1(table));
    };
    // Some messages filed under a chat the table lacks, some under none.
    const auto chatless = [](const char* table, const char* chat, const char* chats) {
        // "% 7" has a space, so arg leaves it and replaces only %1 to %3. Every seventh message
        // whose chat exists moves to chat 999999, then every eleventh whose chat still exists gets
        // NULL. Message 77 thus keeps 999999, while 11 and 22 become NULL.
        return QStringLiteral("UPDATE %1 SET %2 = 999999 WHERE Z_PK % 7 = 0 AND %2 IN (SELECT Z_PK FROM %3);"
                              " UPDATE %1 SET %2 = NULL WHERE Z_PK % 11 = 0 AND %2 IN (SELECT Z_PK FROM %3)")
            .arg(QString::fromLatin1(table), QString::fromLatin1(chat), QString::fromLatin1(chats));
    };
    // Runs the same two steps on ZWAMESSAGE but never touches messages in the chat whose contact
    // jid statusUpdatesSql uses.
    const QString whatsAppChatless = QStringLiteral(
        "UPDATE ZWAMESSAGE SET ZCHATSESSION = 999999 WHERE Z_PK % 7 = 0 AND ZCHATSESSION IN"
        " (SELECT Z_PK FROM ZWACHATSESSION WHERE ZCONTACTJID <> 'status@broadcast');"
        " UPDATE ZWAMESSAGE SET ZCHATSESSION = NULL WHERE Z_PK % 11 = 0 AND ZCHATSESSION IN"
        " (SELECT Z_PK FROM ZWACHATSESSION WHERE ZCONTACTJID <> 'status@broadcast')");
    const QString statusUpdates = statusUpdatesSql();
    // A second link table of the same two-column shape, holding the first five rows of
    // Z_3MESSAGES; its name sorts before Z_3MESSAGES because A comes before M.
    const QString archived =
        QStringLiteral("CREATE TABLE Z_3ARCHIVEDMESSAGES (Z_3CHAT INTEGER, Z_5ARCHIVEDMESSAGES INTEGER);"
                       " INSERT INTO Z_3ARCHIVEDMESSAGES SELECT * FROM Z_3MESSAGES LIMIT 5");
    // Registers entity 12 in Z_PRIMARYKEY with a link table of five copied rows; as text
    // Z_12MESSAGES sorts before Z_3MESSAGES because 1 comes before 3.
    const QString otherLinks = QStringLiteral(
        "INSERT INTO Z_PRIMARYKEY VALUES (12, 'KIKGroup', 0, 0);"
        " CREATE TABLE Z_12MESSAGES (Z_12CHAT INTEGER, Z_5MESSAGES INTEGER);"
        " INSERT INTO Z_12MESSAGES SELECT * FROM Z_3MESSAGES LIMIT 5");
    // Starts with a separator so it can be appended to another script.
    const QString chatRenamed = QStringLiteral("; UPDATE Z_PRIMARYKEY SET Z_NAME = 'KIKThread' WHERE Z_NAME = 'KIKChat'");
    const QString chatlessName = QStringLiteral("messages whose chat is missing");
    // Each entry here is kept only for the app of its category. The kKik chatless case works on
    // the link table, not a column: every seventh link points at chat 999999 and every eleventh
    // link is deleted, so message 77's link is first moved and then removed.
    const ChatDataCase rows[] = {
        {kKik.category, "a newer relation's link table sorting first", archived, State::Sound, false},
        // Its '*' is an entity number: a relation of another name is none, whatever the model says.
        {kKik.category, "a newer relation's link table sorting first, the model naming neither",
         archived + chatRenamed, State::Sound, false},
        {kKik.category, "another entity's link table sorting first", otherLinks, State::Sound, false},
        {kKik.category, "two link tables, the model naming neither", otherLinks + chatRenamed, State::UnknownVersion,
         false},
        {kKik.category, "link rows doubled", doubled("Z_3MESSAGES"), State::Sound, false},
        {kKik.category, "its attachment table dropped", QStringLiteral("DROP TABLE ZKIKATTACHMENT"),
         State::UnknownVersion, false},
        {kWhatsApp.category, "its media item table dropped", QStringLiteral("DROP TABLE ZWAMEDIAITEM"),
         State::UnknownVersion, false},
        {kWhatsAppBusiness.category, "its media item table dropped", QStringLiteral("DROP TABLE ZWAMEDIAITEM"),
         State::UnknownVersion, false},
        {kWhatsApp.category, chatlessName, whatsAppChatless, State::Sound, true},
        {kWhatsAppBusiness.category, chatlessName, whatsAppChatless, State::Sound, true},
        {kWhatsApp.category, "status updates", statusUpdates, State::Sound, false, true},
        {kWhatsAppBusiness.category, "status updates", statusUpdates, State::Sound, false, true},
        {kLine.category, chatlessName, chatless("ZMESSAGE", "ZCHAT", "ZCHAT"), State::Sound, true},
        {kViber.category, chatlessName, chatless("ZVIBERMESSAGE", "ZCONVERSATION", "ZCONVERSATION"), State::Sound,
         true},
        {kKik.category, chatlessName,
         QStringLiteral("UPDATE Z_3MESSAGES SET Z_3CHAT = 999999 WHERE Z_5MESSAGES % 7 = 0;"
                        " DELETE FROM Z_3MESSAGES WHERE Z_5MESSAGES % 11 = 0"),
         State::Sound, true},
    };
    // Every app gets these two cases: a two-byte blob as the date of every ninth message, expected
    // as UnknownVersion, and the chat table doubled by the lambda above, expected Sound. So kKik
    // ends with 2 + 7 cases and kLine with 2 + 1.
    std::vector<ChatDataCase> cases{
        {app.category, QStringLiteral("a date of bytes in every ninth row"),
         QStringLiteral("UPDATE %1 SET %2 = x'0102' WHERE Z_PK % 9 = 0")
             .arg(QString::fromLatin1(app.messageTable), QString::fromLatin1(app.dateColumn)),
         State::UnknownVersion, false},
        {app.category, QStringLiteral("every chat's key held twice"), doubled(app.chatTable), State::Sound, false},
    };
    for (const ChatDataCase& row : rows) {
        if (row.app == app.category)
            cases.push_back(row);
    }
    return cases;
}

// The first three texts name the same second. The second text is two hours ahead in its own zone
// with a quarter second more, and the third has no zone yet still expects may27. Every other value
// expects UnknownVersion with 0.
const std::vector<ChatDataDate>& ChatDataCases::dates()
{
    const qint64 may27 = 1748313200;  // 2025-05-27T02:33:20Z
    static const std::vector<ChatDataDate> dates{
        {"ISO text", "'2025-05-27T02:33:20Z'", State::Sound, may27},
        {"ISO text with a zone and a fraction", "'2025-05-27 04:33:20.25+02:00'", State::Sound, may27},
        {"ISO text without a zone", "'2025-05-27T02:33:20'", State::Sound, may27},
        {"a word", "'yesterday'", State::UnknownVersion, 0},
        {"an ISO date without its time", "'2025-05-27'", State::UnknownVersion, 0},
        {"2^62", "4611686018427387904", State::UnknownVersion, 0},
        {"INT64_MAX", "9223372036854775807", State::UnknownVersion, 0},
        {"INT64_MIN", "-9223372036854775808", State::UnknownVersion, 0},
    };
    return dates;
}

QString ChatDataCases::datesSetTo(const ChatDataApp& app, const ChatDataDate& date)
{
    // date.value goes into the SQL as a literal, which is why the texts in dates() carry their own
    // quotes; with no WHERE, every message gets it.
    return QStringLiteral("UPDATE %1 SET %2 = %3")
        .arg(QString::fromLatin1(app.messageTable), QString::fromLatin1(app.dateColumn), QString::fromLatin1(date.value));
}

QString ChatDataCases::statusUpdatesSql()
{
    // Files every fifth message (5, 10, 15, ...) under the new chat 999998, whatever chat it had
    // before.
    return QStringLiteral("INSERT INTO ZWACHATSESSION (Z_PK, Z_ENT, Z_OPT, ZCONTACTJID, ZPARTNERNAME)"
                          " VALUES (999998, 1, 1, 'status@broadcast', 'Status');"
                          " UPDATE ZWAMESSAGE SET ZCHATSESSION = 999998 WHERE Z_PK % 5 = 0");
}

QString ChatDataCases::wordsForEveryRow(const ChatDataApp& app)
{
    // COALESCE turns NULL into '', so NULL and empty texts both get 'words', while rows that have
    // text keep it.
    return QStringLiteral("UPDATE %1 SET %2 = 'words' WHERE COALESCE(%2, '') = ''")
        .arg(QString::fromLatin1(app.messageTable), QString::fromLatin1(app.textColumn));
}

bool ChatDataCases::runSql(const QString& path, const QString& sql, bool changing)
{
    sqlite3* database = nullptr;
    // sqlite3_exec runs each ;-separated statement and stops at the first error. With changing,
    // sqlite3_changes counts only the last INSERT, UPDATE or DELETE to finish, so for chatless it
    // sees only the NULL step.
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK
        && sqlite3_exec(database, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK
        && (!changing || sqlite3_changes(database) > 0);
    sqlite3_close(database);
    return ok;
}

qint64 ChatDataCases::rowCount(const QString& path, const QString& table)
{
    qint64 count = -1;
    sqlite3* database = nullptr;
    sqlite3_stmt* rows = nullptr;
    const QByteArray sql = "SELECT count(*) FROM " + table.toUtf8();
    // The table name goes into the SQL unquoted, and the file is opened read-only. A failure to
    // open, prepare or step leaves -1, which no real count can be.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(database, sql.constData(), -1, &rows, nullptr) == SQLITE_OK
        && sqlite3_step(rows) == SQLITE_ROW)
        count = sqlite3_column_int64(rows, 0);
    sqlite3_finalize(rows);
    sqlite3_close(database);
    return count;
}

QStringList ChatDataCases::columnsOf(const QString& path, const QString& table)
{
    QStringList columns;
    sqlite3* database = nullptr;
    sqlite3_stmt* rows = nullptr;
    const QByteArray sql = "SELECT name FROM pragma_table_info('" + table.toUtf8() + "')";
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(database, sql.constData(), -1, &rows, nullptr) == SQLITE_OK) {
        while (sqlite3_step(rows) == SQLITE_ROW)
            columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
    }
    sqlite3_finalize(rows);
    sqlite3_close(database);
    return columns;
}
