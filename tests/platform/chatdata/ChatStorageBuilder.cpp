/*
 * Writes a small chat database file with SQLite for tests. The constructor creates five tables,
 * opens a transaction and prepares the two insert statements that addMessage reuses. addChat,
 * addGroupMember and addPushName each prepare and finalize their own statement per call.
 * addMessage also writes a media row when a message has any media field set. finish fills each
 * chat's last message date and commits. Any failed step leaves m_ok false for good, so finish is
 * the one place that reports it.
 */
#include "ChatStorageBuilder.h"

#include <cmath>
#include <ctime>

namespace {

// Empty text is stored as NULL, never as '', so a column cannot be given an empty string through
// this helper. SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the
// bind.
void bindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    if (text.empty())
        sqlite3_bind_null(statement, index);
    else
        sqlite3_bind_text(statement, index, text.c_str(), -1, SQLITE_TRANSIENT);
}

} // namespace

ChatStorageBuilder::ChatStorageBuilder(const std::string& path)
{
    // The steps run in a chain and stop at the first failure. CREATE TABLE fails when path already
    // holds these tables, so path must be a new or empty database. The script ends with BEGIN,
    // leaving one transaction open across every add call until finish commits it.
    m_ok = sqlite3_open(path.c_str(), &m_database) == SQLITE_OK
        && sqlite3_exec(m_database,
                        "CREATE TABLE ZWACHATSESSION (Z_PK INTEGER PRIMARY KEY, ZCONTACTJID VARCHAR, ZPARTNERNAME "
                        "VARCHAR, ZSESSIONTYPE INTEGER, ZHIDDEN INTEGER, ZREMOVED INTEGER, ZGROUPINFO INTEGER, "
                        "ZLASTMESSAGEDATE TIMESTAMP);"
                        "CREATE TABLE ZWAMESSAGE (Z_PK INTEGER PRIMARY KEY, ZCHATSESSION INTEGER, ZISFROMME INTEGER, "
                        "ZMESSAGEDATE TIMESTAMP, ZTEXT VARCHAR, ZMESSAGETYPE INTEGER, ZSTARRED INTEGER, ZGROUPMEMBER "
                        "INTEGER, ZMEDIAITEM INTEGER, ZFROMJID VARCHAR, ZPUSHNAME VARCHAR);"
                        "CREATE TABLE ZWAMEDIAITEM (Z_PK INTEGER PRIMARY KEY, ZMESSAGE INTEGER, ZMEDIALOCALPATH "
                        "VARCHAR, ZTHUMBNAILLOCALPATH VARCHAR, ZTITLE VARCHAR, ZFILESIZE INTEGER, ZMOVIEDURATION "
                        "INTEGER, ZLATITUDE FLOAT, ZLONGITUDE FLOAT, ZVCARDNAME VARCHAR, ZVCARDSTRING VARCHAR);"
                        "CREATE TABLE ZWAGROUPMEMBER (Z_PK INTEGER PRIMARY KEY, ZMEMBERJID VARCHAR, ZCONTACTNAME "
                        "VARCHAR);"
                        "CREATE TABLE ZWAPROFILEPUSHNAME (Z_PK INTEGER PRIMARY KEY, ZJID VARCHAR, ZPUSHNAME VARCHAR);"
                        "BEGIN;",
                        nullptr, nullptr, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(m_database,
                              "INSERT INTO ZWAMESSAGE (ZCHATSESSION, ZISFROMME, ZMESSAGEDATE, ZTEXT, ZMESSAGETYPE, "
                              "ZSTARRED, ZGROUPMEMBER, ZMEDIAITEM, ZFROMJID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              -1, &m_message, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(m_database,
                              "INSERT INTO ZWAMEDIAITEM (Z_PK, ZMESSAGE, ZMEDIALOCALPATH, ZTHUMBNAILLOCALPATH, ZTITLE, "
                              "ZMOVIEDURATION, ZLATITUDE, ZLONGITUDE, ZVCARDNAME, ZVCARDSTRING) VALUES "
                              "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              -1, &m_media, nullptr)
            == SQLITE_OK;
}

ChatStorageBuilder::~ChatStorageBuilder()
{
    // Finalizing both statements before closing matters, because sqlite3_close refuses to close
    // while statements remain. Finalizing a null statement does nothing, which covers a
    // constructor that stopped early.
    sqlite3_finalize(m_message);
    sqlite3_finalize(m_media);
    // If finish was never reached or failed before COMMIT, closing rolls back the open transaction
    // and the rows are lost.
    sqlite3_close(m_database);
}

std::int64_t ChatStorageBuilder::addChat(const std::string& jid, const std::string& name, bool group, bool hidden,
                                         bool removed)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_database,
                       "INSERT INTO ZWACHATSESSION (ZCONTACTJID, ZPARTNERNAME, ZSESSIONTYPE, ZHIDDEN, ZREMOVED, "
                       "ZGROUPINFO) VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &statement, nullptr);
    bindText(statement, 1, jid);
    bindText(statement, 2, name);
    // ZSESSIONTYPE is 1 for a group and 0 otherwise. ZGROUPINFO is bound only for a group, so
    // other chats keep NULL there.
    sqlite3_bind_int(statement, 3, group ? 1 : 0);
    sqlite3_bind_int(statement, 4, hidden ? 1 : 0);
    sqlite3_bind_int(statement, 5, removed ? 1 : 0);
    if (group)
        sqlite3_bind_int(statement, 6, 1);
    m_ok = m_ok && sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    // Returns the new chat's Z_PK, the value addMessage expects as chat.
    return sqlite3_last_insert_rowid(m_database);
}

std::int64_t ChatStorageBuilder::addGroupMember(const std::string& jid, const std::string& name)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_database, "INSERT INTO ZWAGROUPMEMBER (ZMEMBERJID, ZCONTACTNAME) VALUES (?, ?)", -1,
                       &statement, nullptr);
    bindText(statement, 1, jid);
    bindText(statement, 2, name);
    m_ok = m_ok && sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    // The returned Z_PK is what Message::member expects, and it ends up in ZGROUPMEMBER.
    return sqlite3_last_insert_rowid(m_database);
}

void ChatStorageBuilder::addPushName(const std::string& jid, const std::string& name)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_database, "INSERT INTO ZWAPROFILEPUSHNAME (ZJID, ZPUSHNAME) VALUES (?, ?)", -1, &statement,
                       nullptr);
    bindText(statement, 1, jid);
    bindText(statement, 2, name);
    m_ok = m_ok && sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
}

std::int64_t ChatStorageBuilder::addMessage(std::int64_t chat, const Message& message)
{
    // Any set media field gives the message a media row. For example, a message with only
    // longitude set, latitude and duration left at 0, and no strings gets none.
    const bool hasMedia = !message.mediaPath.empty() || !message.thumbnailPath.empty() || !message.title.empty()
        || !message.vcardString.empty() || message.latitude != 0 || message.duration != 0;
    // Media ids count 1, 2, 3 in call order. 0 means none and leaves ZMEDIAITEM NULL.
    const std::int64_t media = hasMedia ? m_nextMedia++ : 0;
    sqlite3_reset(m_message);
    // Clearing is needed because slots 3, 7 and 8 are bound only conditionally. Without it, the
    // previous message's date, member or media id would carry over.
    sqlite3_clear_bindings(m_message);
    sqlite3_bind_int64(m_message, 1, chat);
    sqlite3_bind_int(m_message, 2, message.fromMe ? 1 : 0);
    // A NaN date leaves ZMESSAGEDATE NULL. Such a message then counts for nothing in finish's MAX.
    if (!std::isnan(message.date))
        sqlite3_bind_double(m_message, 3, message.date);
    bindText(m_message, 4, message.text);
    sqlite3_bind_int(m_message, 5, message.type);
    sqlite3_bind_int(m_message, 6, message.starred ? 1 : 0);
    if (message.member)
        sqlite3_bind_int64(m_message, 7, message.member);
    if (media)
        sqlite3_bind_int64(m_message, 8, media);
    bindText(m_message, 9, message.fromJid);
    m_ok = m_ok && sqlite3_step(m_message) == SQLITE_DONE;
    // Read before the media insert, which would replace the last insert rowid.
    const std::int64_t id = sqlite3_last_insert_rowid(m_database);
    if (media) {
        sqlite3_reset(m_media);
        sqlite3_clear_bindings(m_media);
        // The media row's Z_PK is set to the same id the message stored in ZMEDIAITEM, and
        // ZMESSAGE points back. Duration, latitude and longitude are always bound, as 0 when
        // unset.
        sqlite3_bind_int64(m_media, 1, media);
        sqlite3_bind_int64(m_media, 2, id);
        bindText(m_media, 3, message.mediaPath);
        bindText(m_media, 4, message.thumbnailPath);
        bindText(m_media, 5, message.title);
        sqlite3_bind_double(m_media, 6, message.duration);
        sqlite3_bind_double(m_media, 7, message.latitude);
        sqlite3_bind_double(m_media, 8, message.longitude);
        bindText(m_media, 9, message.vcardName);
        bindText(m_media, 10, message.vcardString);
        m_ok = m_ok && sqlite3_step(m_media) == SQLITE_DONE;
    }
    return id;
}

bool ChatStorageBuilder::finish()
{
    // Nothing is committed when an earlier step failed. A chat without messages gets a NULL
    // ZLASTMESSAGEDATE from the correlated subquery.
    return m_ok
        && sqlite3_exec(m_database,
                        "UPDATE ZWACHATSESSION SET ZLASTMESSAGEDATE = (SELECT MAX(ZMESSAGEDATE) FROM ZWAMESSAGE "
                        "WHERE ZCHATSESSION = ZWACHATSESSION.Z_PK); COMMIT;",
                        nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

double ChatStorageBuilder::appleTime(int year, int month, int day, int hour, int minute)
{
    // Zero-initialised, so seconds and the other tm fields start at 0.
    std::tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    // timegm reads the fields as UTC, not local time. The subtraction shifts its 1970-based count
    // to the 2001-based count the header promises, so the same minute one hour later returns
    // exactly 3600 more.
    return static_cast<double>(timegm(&parts)) - 978307200.0;
}
