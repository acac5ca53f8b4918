/*
 * Reads LINE chats into data in a fixed order. read opens Line.sqlite and finds the account
 * folder. readUsers and readGroupNames then gather names, and indexAttachments lists the media
 * files. readChats builds the chats and names them from those maps. readMessages decodes each
 * ZMESSAGE row into one reused MessageRow, which makeMessage and attachmentOf turn into a message,
 * its sender and any attachment. Names must be read before chats, and chats and the file index
 * before messages, since each later step only looks up what the earlier ones stored.
 */
#include "LineReader.h"

#include "AttachmentContent.h"
#include "BackupPaths.h"
#include "ChatAppFiles.h"
#include "ChatText.h"
#include "MessageDate.h"
#include "PlistDocument.h"

#include <cstdlib>

namespace ravel {

namespace {

const char kAttachmentFolder[] = "Message Attachments/";
const char kThumbnailFolder[] = "Message Thumbnails/";
const char kGroupDatabase[] = "UnifiedGroup.sqlite";
// The name of every chat of type ChatKeepMemo, which takes no name from the tables.
const char kKeepMemoName[] = "Keep Memo";
// What the reader cannot do without: a chat's id and kind, a message's chat,
// sender, id (it names the message and its file, and tells one's own
// messages from the app's lines), date, words and kind.
const AppDatabase::Schema kSchema = {
    {"ZCHAT", {"ZMID", "ZTYPE"}},
    {"ZMESSAGE", {"ZCHAT", "ZSENDER", "ZID", "ZTIMESTAMP", "ZTEXT", "ZCONTENTTYPE"}},
};
// The groups' own database is the app's with its table of groups; older
// versions keep their groups in Line.sqlite.
const AppDatabase::Schema kGroupSchema = {{"ZUNIFIEDGROUP", {}, false}};

// ZCONTENTTYPE values of ZMESSAGE. The app keeps locations as 100; older
// databases used 15 of the messaging protocol.
enum ContentType {
    TypeText = 0,
    TypeImage = 1,
    TypeVideo = 2,
    TypeAudio = 3,
    TypeCall = 6,
    TypeSticker = 7,
    TypeContact = 13,
    TypeFile = 14,
    TypeOldLocation = 15,
    TypeLocation = 100,
};

// ZTYPE values of ZCHAT.
enum ChatType {
    ChatOneToOne = 0,
    ChatRoom = 1,
    ChatGroup = 2,
    ChatKeepMemo = 100,
};

} // namespace

// ZCONTENTMETADATA: a property list dictionary of texts, some of them numbers.
class LineReader::Metadata
{
public:
    // Rows without metadata skip parsing.
    explicit Metadata(const std::string& bytes)
    {
        if (!bytes.empty())
            m_document.parse(bytes);
    }

    // A string value comes back as it is and an integer value as its decimal text; a key of
    // another kind or no key gives an empty string.
    std::string text(const char* key) const
    {
        std::string value;
        std::uint64_t number = 0;
        if (PlistDocument::stringAt(m_document.root(), key, value))
            return value;
        return PlistDocument::integerAt(m_document.root(), key, number) ? std::to_string(number) : std::string();
    }

    // Parses the text with atoll, so a missing key or non-numeric text gives 0; for example,
    // "1500" gives 1500 and "" gives 0.
    std::int64_t number(const char* key) const { return std::atoll(text(key).c_str()); }

private:
    PlistDocument m_document;
};

// One decoded ZMESSAGE row; readMessages reuses a single instance for every message, and decode
// sets each field every time, so no value leaks from one row to the next.
struct LineReader::MessageRow
{
    std::int64_t id = 0;
    bool fromMe = false;
    bool system = false;  // neither sender nor id: a line of the app
    std::int64_t sender = 0;
    std::string messageId;
    bool hasDate = false;
    // ZTIMESTAMP in Unix milliseconds; makeMessage divides it by 1000 to get seconds.
    double milliseconds = 0;
    std::string text;
    int type = TypeText;
    std::string metadata;
    double latitude = 0;
    double longitude = 0;
};

// Without ZUSER no names are known and reading goes on. Each user is kept by row key, for senders
// and room members, and by ZMID, for one-to-one chats.
bool LineReader::readUsers()
{
    if (!m_database.hasTable("ZUSER"))
        return true;
    SqlStatement users(m_database.handle(), "SELECT u.Z_PK, " + m_database.column("u", "ZUSER", "ZMID") + ", "
                                                + m_database.column("u", "ZUSER", "ZCUSTOMNAME") + ", "
                                                + m_database.column("u", "ZUSER", "ZNAME") + ", "
                                                + m_database.column("u", "ZUSER", "ZADDRESSBOOKNAME")
                                                + " FROM ZUSER u");
    return readRows(users, "Line.sqlite has an unreadable user table.", [&] {
        std::string name;
        // The first non-empty of ZCUSTOMNAME, ZNAME and ZADDRESSBOOKNAME, in that order, so a
        // custom name wins over the others; ZMID is used when all three are empty.
        for (int column = 2; column <= 4 && name.empty(); ++column)
            name = users.text(column);
        const std::string userId = users.text(1);
        if (name.empty())
            name = userId;
        m_userNames[users.integer(0)] = name;
        // A user without ZMID cannot name a one-to-one chat, since those are looked up by their
        // ZMID.
        if (!userId.empty())
            m_namesByUserId[userId] = name;
    });
}

// Names come from ZGROUP of Line.sqlite first and then from ZUNIFIEDGROUP of the group database.
// The later name overwrites the earlier one for the same id, and empty names are skipped so they
// never hide a name already read.
bool LineReader::readGroupNames(const ChatAppFiles& files)
{
    auto readNames = [this](const AppDatabase& database, const char* table) {
        if (!database.hasTable(table))
            return true;
        SqlStatement groups(database.handle(), std::string("SELECT ") + database.column("g", table, "ZID") + ", "
                                                   + database.column("g", table, "ZNAME") + " FROM " + table + " g");
        return readRows(groups, std::string("The group table ") + table + " is unreadable.", [&] {
            if (!groups.text(1).empty())
                m_groupNames[groups.text(0)] = groups.text(1);
        });
    };
    if (!readNames(m_database, "ZGROUP"))
        return false;
    AppDatabase groupDatabase;
    if (openGroupDatabase(files, groupDatabase))
        return readNames(groupDatabase, "ZUNIFIEDGROUP");
    // When the group database did not open, reading goes on if the file is absent or lacks its
    // table; otherwise the result of failToOpen is returned.
    return groupDatabase.isAbsent() || groupDatabase.lacksSchema() || failToOpen(groupDatabase);
}

bool LineReader::openGroupDatabase(const ChatAppFiles& files, AppDatabase& groupDatabase) const
{
    // The groups' own database is read when the backup holds it, and must then be sound.
    const std::string groupPath = BackupPaths::parentOf(files.databasePath()) + "/" + kGroupDatabase;
    return groupDatabase.open(files.data(), groupPath, kGroupSchema);
}

// For each chat row key, builds a comma-separated list of member names from every link table named
// Z_*MEMBERS. Members unknown to ZUSER are left out.
bool LineReader::readMemberNamesByChat(std::unordered_map<std::int64_t, std::string>& names)
{
    for (const std::string& table : m_database.tablesMatching("Z_*MEMBERS")) {
        const std::string chatColumn = m_database.columnEndingWith(table, "CHATS");
        const std::string memberColumn = m_database.columnEndingWith(table, "MEMBERS");
        // A table of other pairs belongs to another version; one whose
        // columns cannot be listed is damaged.
        if (chatColumn.empty() || memberColumn.empty()) {
            if (!m_database.listsColumns(table))
                return fail("Line.sqlite has an unreadable table of members.");
            continue;
        }
        SqlStatement members(m_database.handle(), "SELECT " + chatColumn + ", " + memberColumn + " FROM " + table
                                                      + " ORDER BY 1, 2");
        const bool read = readRows(members, "Line.sqlite has an unreadable table of members.", [&] {
            const auto user = m_userNames.find(members.integer(1));
            if (user == m_userNames.end())
                return;
            std::string& list = names[members.integer(0)];
            // For example, members 4 "Ann" and 7 "Bo" of chat 12 give names[12] = "Ann, Bo".
            list += (list.empty() ? "" : ", ") + user->second;
        });
        if (!read)
            return false;
    }
    return true;
}

// Chats go into data newest update first, with Z_PK breaking ties. Each is named by its type: a
// group by ZMID from the group names, a room by its member list, any other by its user's name. A
// chat that gets no name takes its ZMID.
bool LineReader::readChats(devdata_chat_data& data)
{
    const std::string table = "ZCHAT";
    std::unordered_map<std::int64_t, std::string> memberNames;
    if (!readMemberNamesByChat(memberNames))
        return false;
    SqlStatement chats(m_database.handle(), "SELECT c.Z_PK, " + m_database.column("c", table, "ZMID") + ", "
                                                + m_database.column("c", table, "ZTYPE") + " FROM ZCHAT c ORDER BY "
                                                + m_database.column("c", table, "ZLASTUPDATED") + " DESC, c.Z_PK");
    if (!chats.isValid())
        return fail("Line.sqlite has an unreadable chat table.");
    while (chats.step()) {
        auto chat = std::make_unique<devdata_chat>();
        const std::int64_t key = chats.integer(0);
        chat->id = chats.text(1);
        const int type = static_cast<int>(chats.integer(2));
        // Only rooms and groups are group chats; Keep Memo and types not listed count as
        // one-to-one.
        chat->group = type == ChatRoom || type == ChatGroup;
        if (type == ChatKeepMemo) {
            chat->name = kKeepMemoName;
        } else if (type == ChatGroup) {
            const auto group = m_groupNames.find(chat->id);
            chat->name = group == m_groupNames.end() ? std::string() : group->second;
        } else if (type == ChatRoom) {
            const auto members = memberNames.find(key);
            chat->name = members == memberNames.end() ? std::string() : members->second;
        } else {
            const auto user = m_namesByUserId.find(chat->id);
            chat->name = user == m_namesByUserId.end() ? std::string() : user->second;
        }
        if (chat->name.empty())
            chat->name = chat->id;
        // Only a chat that m_chats accepts moves into data; otherwise the unique_ptr frees it
        // here.
        if (m_chats.add(key, chat.get()))
            data.chats.push_back(std::move(chat));
    }
    // A clean end of rows gives true; a failed step reports through failReading.
    return !chats.failed() || failReading(chats, "Line.sqlite has an unreadable chat table.");
}

// Each file under "<account>/Message Attachments/" is keyed by "<chat>/<message id>", which is its
// path inside that folder without the extension.
void LineReader::indexAttachments(const AppDomainFiles& media)
{
    // Files are named after the message id, with or without an extension.
    const std::string folder = m_account + "/" + kAttachmentFolder;
    for (const std::string& path : media.filesUnder(folder)) {
        const std::string inside = path.substr(folder.size());
        const std::string extension = ChatText::extensionOf(inside);
        // Of several files of one message, the same one at every parse.
        std::string& chosen = m_attachments[inside.substr(0, inside.size() - extension.size())];
        // The smallest path wins. For example, ".../c1/55.jpg" and ".../c1/55.mov" both key
        // "c1/55", and ".jpg" is kept.
        if (chosen.empty() || path < chosen)
            chosen = path;
    }
}

ChatAppReader::MessageKeys LineReader::messageKeys() const
{
    MessageKeys keys = keysOf("ZMESSAGE", "ZCHAT", "ZTIMESTAMP", "ZCHAT");
    // A message's id is its ZID, or its row key when it has none.
    const std::string id = m_database.column("m", "ZMESSAGE", "ZID");
    // For example, ?2 = "42" matches a row with ZID "42", or a row without ZID whose Z_PK is 42.
    // This is the same id makeMessage gives such a row.
    keys.idMatch = "(" + id + " = ?2 OR (COALESCE(" + id + ", '') = '' AND m.Z_PK = ?2))";
    return keys;
}

bool LineReader::readMessages(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop)
{
    const std::string m = "ZMESSAGE";
    auto column = [&](const char* name) { return m_database.column("m", m, name); };
    SqlStatement messages(m_database.handle(),
                          "SELECT m.Z_PK, " + column("ZCHAT") + ", " + column("ZSENDER") + ", " + column("ZID") + ", "
                              + column("ZTIMESTAMP") + ", " + column("ZTEXT") + ", " + column("ZCONTENTTYPE") + ", "
                              + column("ZCONTENTMETADATA") + ", " + column("ZLATITUDE") + ", " + column("ZLONGITUDE")
                              + " FROM ZMESSAGE m" + messageSelection("2, 5, m.Z_PK", messageKeys()));
    // Messages per chat, used only to reserve room in each chat before the rows are read.
    SqlStatement counts(m_database.handle(), "SELECT " + column("ZCHAT") + ", COUNT(*) FROM ZMESSAGE m GROUP BY 1");
    reserveMessages(counts, m_chats);
    auto decode = [&](MessageRow& row) {
        row.id = messages.integer(0);
        row.sender = messages.integer(2);
        messages.readText(3, row.messageId);
        // No sender and no ZID marks a line of the app; no sender but a ZID marks the owner's
        // message; a row with a sender is neither.
        row.system = messages.isNull(2) && row.messageId.empty();
        row.fromMe = messages.isNull(2) && !row.system;
        row.hasDate = !messages.isNull(4);
        row.milliseconds = dateOf(messages, 4, DateUnit::UnixMilliseconds);
        messages.readText(5, row.text);
        row.type = static_cast<int>(messages.integer(6));
        messages.readBlob(7, row.metadata);
        row.latitude = messages.real(8);
        row.longitude = messages.real(9);
    };
    // One thread: making LINE's messages costs about what reading them does,
    // and handing them between threads cost more than it saved.
    FinishedMessage finished;
    const MessageSink<MessageRow> sink = messageSink<MessageRow>([&](MessageRow& row, devdata_chat& chat) {
        makeMessage(row, files, chat, finished);
        keepMessage(finished, data);
    });
    // One row reused for every message; decode overwrites all its fields before each sink call.
    MessageRow row;
    // Column 1, ZCHAT, picks each message's chat from m_chats.
    return forEachMessage(messages, 1, m_chats, stop, "Line.sqlite has an unreadable message table.",
                          [&](devdata_chat& chat) {
                              decode(row);
                              sink(row, chat);
                          });
}

// Fills finished for keepMessage. finished.chat is cleared first and set only at the end, so a
// text message without words leaves it null.
void LineReader::makeMessage(const MessageRow& row, const ChatAppFiles& files, devdata_chat& chat,
                             FinishedMessage& finished) const
{
    finished.chat = nullptr;
    MadeMessage& message = finished.message;
    message = MadeMessage();
    // ZID when present, else the decimal Z_PK, matching messageKeys' idMatch.
    message.id = row.messageId.empty() ? std::to_string(row.id) : row.messageId;
    message.fromMe = row.fromMe;
    message.text = row.text;
    if (row.hasDate)
        MessageDate::set(message, row.milliseconds / 1000.0);

    finished.contactNumber.clear();
    // App lines go to the default branch as -1, whatever their stored type.
    switch (row.system ? -1 : row.type) {
    case TypeText:
        // Without its words a text message shows nothing in the app.
        if (row.text.empty())
            return;
        break;
    case TypeImage:
    case TypeVideo:
    case TypeAudio:
    case TypeCall:
    case TypeSticker:
    case TypeContact:
    case TypeFile:
    case TypeOldLocation:
    case TypeLocation: {
        const Metadata metadata(row.metadata);
        message.attachment = attachmentOf(row, metadata, files, chat);
        if (message.attachment && message.attachment->fileType == DEVDATA_FILE_CONTACT)
            finished.contactNumber = metadata.text("mid");
        if (row.type == TypeLocation || row.type == TypeOldLocation)
            message.text.clear();  // the place's name, carried by the attachment
        break;
    }
    default:
        // Chat events, notes and other lines of the app's own, shown whether
        // or not their words are kept.
        message.abnormal = true;
        break;
    }

    finished.sender.clear();
    if (!row.fromMe && !row.system) {
        const auto user = m_userNames.find(row.sender);
        // A known user gives their name. An unknown sender gives an empty name in a group and the
        // chat's name in a one-to-one chat, where the only other party is the chat.
        finished.sender = user != m_userNames.end() ? user->second : chat.group ? std::string() : chat.name;
    }
    finished.avatar.clear();
    finished.chat = &chat;
}

// Needs both the chat's ZMID and the message's ZID, which together make the key "<chat>/<message
// id>". An indexed file wins over the expected path; when the media domain yields no expected
// path, nothing is set. The thumbnail "<account>/Message Thumbnails/<key>.thumb" is looked up in
// the data domain, and its relative path is kept only when a storage path was found.
void LineReader::locateFile(MadeAttachment& attachment, const MessageRow& row, const ChatAppFiles& files,
                            const devdata_chat& chat) const
{
    if (row.messageId.empty() || chat.id.empty())
        return;
    const std::string key = chat.id + "/" + row.messageId;
    const std::string expected = files.media().relativePathOf(m_account + "/" + kAttachmentFolder, key);
    if (expected.empty())
        return;
    const auto found = m_attachments.find(key);
    attachment.relativePath = found != m_attachments.end() ? found->second : expected;
    attachment.localPath = files.media().storagePathOf(attachment.relativePath);
    attachment.fileName = BackupPaths::fileNameOf(attachment.relativePath);
    const std::string thumbnail = m_account + "/" + kThumbnailFolder + key + ".thumb";
    attachment.thumbnailLocalPath = files.data().storagePathOf(thumbnail);
    if (!attachment.thumbnailLocalPath.empty())
        attachment.thumbnailRelativePath = thumbnail;
}

// Contacts, locations and calls are complete without a file and return at once. Image, video,
// audio, sticker and file go on to locate their file, and any other type gives no attachment.
std::unique_ptr<MadeAttachment> LineReader::attachmentOf(const MessageRow& row, const Metadata& metadata,
                                                                  const ChatAppFiles& files,
                                                                  const devdata_chat& chat) const
{
    auto attachment = std::make_unique<MadeAttachment>();
    switch (row.type) {
    case TypeImage: attachment->fileType = DEVDATA_FILE_IMAGE; break;
    case TypeVideo: attachment->fileType = DEVDATA_FILE_VIDEO; break;
    case TypeAudio: attachment->fileType = DEVDATA_FILE_AUDIO; break;
    case TypeSticker: attachment->fileType = DEVDATA_FILE_STICKER; break;
    case TypeFile: attachment->fileType = DEVDATA_FILE_DOCUMENT; break;
    case TypeContact:
        attachment->fileType = DEVDATA_FILE_CONTACT;
        attachment->fileName = metadata.text("displayName");
        attachment->content = AttachmentContent::contact(attachment->fileName, metadata.text("mid"));
        return attachment;
    case TypeOldLocation:
    case TypeLocation:
        attachment->fileType = DEVDATA_FILE_LOCATION;
        attachment->content = AttachmentContent::location(row.text, row.latitude, row.longitude);
        return attachment;
    case TypeCall: {
        // A video call when TYPE is "V" or GC_MEDIA_TYPE is "VIDEO"; any other call counts as a
        // voice call.
        const bool video = metadata.text("TYPE") == "V" || metadata.text("GC_MEDIA_TYPE") == "VIDEO";
        attachment->fileType = video ? DEVDATA_FILE_VIDEO_CALL : DEVDATA_FILE_VOICE_CALL;
        return attachment;
    }
    default: return nullptr;
    }

    locateFile(*attachment, row, files, chat);
    if (row.type == TypeFile) {
        // A FILE_NAME in the metadata replaces the name taken from the file's path.
        std::string fileName = metadata.text("FILE_NAME");
        if (!fileName.empty())
            attachment->fileName = std::move(fileName);
    }
    if (row.type == TypeAudio) {
        // A positive AUDLEN wins, else DURATION is used. For example, no AUDLEN and DURATION
        // "3000" gives 3000, kept in the unit stored.
        const std::int64_t recorded = metadata.number("AUDLEN");
        const std::int64_t length = recorded > 0 ? recorded : metadata.number("DURATION");
        if (length > 0)
            attachment->content = AttachmentContent::voice(length);
    }
    return attachment;
}

bool LineReader::read(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop)
{
    if (!m_database.open(files.data(), files.databasePath(), kSchema, AppDatabase::Check::Beside)) {
        failToOpen(m_database);
        // Chats of another version are not read, but the app reads the
        // groups' database beside them: a restore takes it only when sound.
        AppDatabase groupDatabase;
        if (foundUnknownVersion() && !openGroupDatabase(files, groupDatabase) && !groupDatabase.isAbsent()
            && !groupDatabase.lacksSchema())
            failToOpen(groupDatabase);
        return false;
    }
    // Two levels up from the database path; for example, "A/B/Line.sqlite" gives "A".
    m_account = BackupPaths::parentOf(BackupPaths::parentOf(files.databasePath()));
    // Users and group names must be read before readChats names chats, and the attachment index
    // before messages locate their files.
    if (!readUsers() || !readGroupNames(files))
        return checked(m_database, false);
    indexAttachments(files.media());
    // Each step runs only if the one before it succeeded.
    return checked(m_database,
                   readChats(data) && readMessages(files, data, stop) && readChatless(files, data, stop));
}

} // namespace ravel
