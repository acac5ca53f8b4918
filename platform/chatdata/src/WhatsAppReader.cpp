/*
 * Reads WhatsApp chats, messages and attachments from the app's ChatStorage.sqlite database and
 * the profile pictures and media files kept beside it. read() opens the database against kSchema
 * and then runs these steps in order: it gathers push names and group members, picks one avatar
 * per number, builds the chat list without the status chat, counts the status messages, and then
 * reads the messages. readMessages joins each message to its media item, decodes every row into a
 * MessageRow, and passes it to makeMessage, which uses attachmentOf for media. makeMessage only
 * reads m_pushNames, m_members, m_avatars and the chats. A twin copies these maps so it can make
 * messages the same way.
 */
#include "WhatsAppReader.h"

#include "AttachmentContent.h"
#include "BackupPaths.h"
#include "ChatAppFiles.h"
#include "ChatText.h"
#include "MediaTypeProbe.h"
#include "MessageDate.h"

#include <cmath>
#include <utility>

namespace ravel {

namespace {

// Used only to name the database in failure messages; the file is opened through
// files.databasePath().
const char kDatabase[] = "ChatStorage.sqlite";
// Prefix that relativePathOf takes for both the media path and the thumbnail path of a media item.
const char kMediaBase[] = "Message/";
// The only folder readAvatars searches for profile pictures.
const char kProfileFolder[] = "Media/Profile/";
// The chat of the status updates everyone posts: none a user chats in.
const char kStatusChat[] = "status@broadcast";

// What the reader cannot do without: a message's chat, side, date, words,
// kind and media item (a media item names its message too, but a message
// may have several: joined so, it would be read once for each), and the
// media items, which hold every file, place and contact card.
const AppDatabase::Schema kSchema = {
    {"ZWACHATSESSION", {"ZCONTACTJID"}},
    {"ZWAMESSAGE", {"ZCHATSESSION", "ZISFROMME", "ZMESSAGEDATE", "ZTEXT", "ZMESSAGETYPE", "ZMEDIAITEM"}},
    {"ZWAMEDIAITEM", {}, false},
};

// ZMESSAGETYPE values of ZWAMESSAGE.
enum MessageType {
    TypeText = 0,
    TypeImage = 1,
    TypeVideo = 2,
    TypeAudio = 3,
    TypeContact = 4,
    TypeLocation = 5,
    TypeGroupEvent = 6,
    TypeLink = 7,
    TypeDocument = 8,
    // Values not listed here, such as 9, 12 or 13, reach the default branch of attachmentOf, which
    // keeps them only when they have a file and types them by its bytes.
    TypeSystem = 10,
    TypeGif = 11,
    // makeMessage swaps such a message's text for ChatText::kDeletedMessage and marks it abnormal.
    TypeDeleted = 14,
    TypeSticker = 15,
    TypeViewOnceImage = 38,
    TypeViewOnceVideo = 39,
    TypeCall = 59,
    TypeGroupCall = 66,
};

std::string numberOf(const std::string& jid)
{
    return jid.substr(0, jid.find('@'));
}

// A document keeps the name it was sent with when the database has it.
std::string documentName(const std::string& title, const std::string& storedName)
{
    // A title that is empty, holds a '/', or is "." or ".." could act as a path, so the stored
    // file name is used instead.
    if (title.empty() || title.find('/') != std::string::npos || title == "." || title == "..")
        return storedName;
    const std::string extension = ChatText::extensionOf(storedName);
    // The stored name's extension is added unless the title already ends with it: title "report"
    // with stored "abc.pdf" gives "report.pdf", and title "report.pdf" stays as it is.
    return extension.empty() || ChatText::endsWith(title, extension) ? title : title + extension;
}

// Returns the value of the first vCard line whose property name equals field or ends in "." plus
// field, so "item1.TEL" matches too. For "TEL;type=CELL:+1 555" the name is "TEL" and the result
// is "+1 555". It returns empty when nothing matches or vcard is empty.
std::string vcardField(const std::string& vcard, const std::string& field)
{
    std::size_t start = 0;
    while (start < vcard.size()) {
        std::size_t end = vcard.find('\n', start);
        if (end == std::string::npos)
            end = vcard.size();
        std::string line = vcard.substr(start, end - start);
        // Strips the '\r' of CRLF line endings so that it does not end up in the returned value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const std::string name = line.substr(0, line.find_first_of(";:"));
            if (name == field || ChatText::endsWith(name, "." + field))
                return line.substr(colon + 1);
        }
        // When the last line has no newline, end equals size, so start passes size and the loop
        // stops.
        start = end + 1;
    }
    return std::string();
}

} // namespace

// One row of the message and media-item join, filled by decode in column order. When a message has
// no media item, every media field stays empty or zero. member is -1 when ZGROUPMEMBER is null.
struct WhatsAppReader::MessageRow
{
    std::int64_t id = 0;
    bool fromMe = false;
    bool hasDate = false;
    double date = 0;
    std::string text;
    int type = TypeText;
    bool starred = false;
    std::int64_t member = -1;
    std::string fromJid;
    std::string pushName;
    bool hasMedia = false;
    std::string mediaPath;
    std::string thumbnailPath;
    std::string title;
    double duration = 0;
    double latitude = 0;
    double longitude = 0;
    std::string vcardName;
    std::string vcardString;
    std::string mediaUrl;
};

WhatsAppReader::WhatsAppReader() = default;

WhatsAppReader::~WhatsAppReader() = default;

// Copies the name, member and avatar maps so that a twin's makeMessage finds the same senders and
// pictures without reading them again.
WhatsAppReader::WhatsAppReader(const WhatsAppReader& other, Twin twin)
    : ChatAppReader(other, twin)
    , m_pushNames(other.m_pushNames)
    , m_members(other.m_members)
    , m_avatars(other.m_avatars)
{
}

// Gives no twin at all when the copy does not report itself connected.
std::unique_ptr<ChatAppReader> WhatsAppReader::twin() const
{
    std::unique_ptr<WhatsAppReader> made(new WhatsAppReader(*this, Twin()));
    return made->connected() ? std::move(made) : nullptr;
}


// Fills m_pushNames keyed by jid and m_members keyed by Z_PK. A later row with the same key
// overwrites the earlier one. A missing table is skipped without failing, and only a failed read
// returns false.
bool WhatsAppReader::readNames()
{
    const std::string unreadable = std::string(kDatabase) + " has an unreadable table of names.";
    if (m_database.hasTable("ZWAPROFILEPUSHNAME")) {
        SqlStatement names(m_database.handle(), "SELECT " + m_database.column("p", "ZWAPROFILEPUSHNAME", "ZJID") + ", "
                                                    + m_database.column("p", "ZWAPROFILEPUSHNAME", "ZPUSHNAME")
                                                    + " FROM ZWAPROFILEPUSHNAME p");
        const bool read = readRows(names, unreadable, [&] {
            // Skips rows with no jid or an empty name, so the lookups never return an empty push
            // name.
            if (!names.isNull(0) && !names.text(1).empty())
                m_pushNames[names.text(0)] = names.text(1);
        });
        if (!read)
            return false;
    }
    if (m_database.hasTable("ZWAGROUPMEMBER")) {
        SqlStatement members(m_database.handle(), "SELECT g.Z_PK, "
                                                      + m_database.column("g", "ZWAGROUPMEMBER", "ZMEMBERJID") + ", "
                                                      + m_database.column("g", "ZWAGROUPMEMBER", "ZCONTACTNAME")
                                                      + " FROM ZWAGROUPMEMBER g");
        return readRows(members, unreadable,
                        [&] { m_members[members.integer(0)] = Member{members.text(1), members.text(2)}; });
    }
    return true;
}

// Maps each number to the storage path of one profile picture. A picture is preferred over another
// when it is ".thumb" and the other is not. Between two of the same kind, the greater path
// compared as a string wins.
void WhatsAppReader::readAvatars(const AppDomainFiles& files)
{
    // Pictures are named "<number>-<time>.thumb" (small) or ".jpg"; the
    // newest small one is taken when there are several.
    std::unordered_map<std::string, std::string> chosen;
    for (const std::string& path : files.filesUnder(kProfileFolder)) {
        const std::string name = BackupPaths::fileNameOf(path);
        const std::string extension = ChatText::extensionOf(name);
        if (extension != ".thumb" && extension != ".jpg")
            continue;
        std::string key = name.substr(0, name.size() - extension.size());
        const std::size_t dash = key.rfind('-');
        // Strips a trailing dash followed by at least one digit: "123-456.thumb" gives key "123",
        // but "abc-" and "a-b1" stay whole.
        if (dash != std::string::npos && dash + 1 < key.size()
            && key.find_first_not_of("0123456789", dash + 1) == std::string::npos)
            key.resize(dash);
        std::string& current = chosen[key];
        const bool currentIsThumb = ChatText::endsWith(current, ".thumb");
        const bool better = current.empty() || (extension == ".thumb" && !currentIsThumb)
            || ((extension == ".thumb") == currentIsThumb && path > current);
        if (better)
            current = path;
    }
    // Only the chosen file of each number has its storage path resolved.
    for (const auto& entry : chosen)
        m_avatars[entry.first] = files.storagePathOf(entry.second);
}

// Looks the avatar up by the number part of the jid and gives empty when the number has no
// picture.
std::string WhatsAppReader::avatarOf(const std::string& jid) const
{
    const auto found = m_avatars.find(numberOf(jid));
    return found == m_avatars.end() ? std::string() : found->second;
}

// Adds one chat per session, newest last message first and then by Z_PK, and registers each one in
// m_chats under its Z_PK so that messages can find it.
bool WhatsAppReader::readChats(devdata_chat_data& data)
{
    const std::string table = "ZWACHATSESSION";
    auto column = [&](const char* name) { return m_database.column("s", table, name); };
    SqlStatement chats(m_database.handle(), "SELECT s.Z_PK, " + column("ZCONTACTJID") + ", " + column("ZPARTNERNAME")
                                                + ", " + column("ZSESSIONTYPE") + ", " + column("ZHIDDEN") + ", "
                                                + column("ZREMOVED") + ", " + column("ZGROUPINFO")
                                                + " FROM ZWACHATSESSION s ORDER BY " + column("ZLASTMESSAGEDATE")
                                                + " DESC, s.Z_PK");
    if (!chats.isValid())
        return fail(std::string(kDatabase) + " has an unreadable chat table.");
    while (chats.step()) {
        const std::string jid = chats.text(1);
        if (jid == kStatusChat)
            continue;
        auto chat = std::make_unique<devdata_chat>();
        // A session with no jid is named by its Z_PK as a string, so every chat still gets an id.
        chat->id = jid.empty() ? std::to_string(chats.integer(0)) : jid;
        chat->name = chats.text(2);
        if (chat->name.empty()) {
            const auto pushed = m_pushNames.find(jid);
            // The name falls back to the jid's push name and then to its number.
            chat->name = pushed != m_pushNames.end() ? pushed->second : numberOf(jid);
        }
        // Any one of three signs makes a group: session type 1, group info present, or a jid
        // ending in "@g.us".
        chat->group = chats.integer(3) == 1 || !chats.isNull(6) || ChatText::endsWith(jid, "@g.us");
        chat->hidden = chats.integer(4) != 0;
        chat->deleted = chats.integer(5) != 0;
        chat->avatar = avatarOf(jid);
        // The chat is only kept when m_chats accepts its key. Otherwise the unique_ptr frees it
        // here.
        if (m_chats.add(chats.integer(0), chat.get()))
            data.chats.push_back(std::move(chat));
    }
    // A failed step shows only after the loop, so failReading reports it.
    return !chats.failed() || failReading(chats, std::string(kDatabase) + " has an unreadable chat table.");
}

// Adds, instead of setting, the count of messages whose session has the status jid. It adds 0 when
// there are none, and a missing row fails the read.
bool WhatsAppReader::countStatusMessages(devdata_chat_data& data)
{
    const char* unreadable = " has an unreadable message table.";
    SqlStatement count(m_database.handle(), "SELECT count(*) FROM ZWAMESSAGE m WHERE "
                                                + m_database.column("m", "ZWAMESSAGE", "ZCHATSESSION")
                                                + " IN (SELECT s.Z_PK FROM ZWACHATSESSION s WHERE "
                                                + m_database.column("s", "ZWACHATSESSION", "ZCONTACTJID") + " = ?1)");
    if (!count.isValid())
        return fail(std::string(kDatabase) + unreadable);
    count.bind(1, std::string(kStatusChat));
    if (!count.step())
        return failReading(count, std::string(kDatabase) + unreadable);
    data.statusMessages += static_cast<std::uint32_t>(count.integer(0));
    return true;
}

ChatAppReader::MessageKeys WhatsAppReader::messageKeys() const
{
    return keysOf("ZWAMESSAGE", "ZCHATSESSION", "ZMESSAGEDATE", "ZWACHATSESSION");
}

// The LEFT JOIN keeps messages without a media item, with null media columns. COALESCE takes the
// XMPP thumbnail before the local one.
bool WhatsAppReader::readMessages(const ChatAppFiles& appFiles, devdata_chat_data& data, const ReadStop& stop)
{
    const AppDomainFiles& files = appFiles.data();
    const std::string m = "ZWAMESSAGE";
    auto mediaColumn = [&](const char* name) { return m_database.column("i", "ZWAMEDIAITEM", name); };
    auto column = [&](const char* name) { return m_database.column("m", m, name); };
    // In chat order, "2, 4, m.Z_PK" orders by the 1-based select positions 2 (ZCHATSESSION) and 4
    // (ZMESSAGEDATE) and then by the row key.
    const std::string sql = "SELECT m.Z_PK, " + column("ZCHATSESSION") + ", " + column("ZISFROMME") + ", "
        + column("ZMESSAGEDATE") + ", " + column("ZTEXT") + ", " + column("ZMESSAGETYPE") + ", " + column("ZSTARRED")
        + ", " + column("ZGROUPMEMBER") + ", " + column("ZFROMJID") + ", " + column("ZPUSHNAME") + ", "
        + "i.Z_PK, " + mediaColumn("ZMEDIALOCALPATH") + ", "
        + "COALESCE(" + mediaColumn("ZXMPPTHUMBPATH") + ", " + mediaColumn("ZTHUMBNAILLOCALPATH") + "), " + mediaColumn("ZTITLE") + ", " + mediaColumn("ZMOVIEDURATION")
        + ", " + mediaColumn("ZLATITUDE") + ", " + mediaColumn("ZLONGITUDE") + ", " + mediaColumn("ZVCARDNAME")
        + ", " + mediaColumn("ZVCARDSTRING") + ", " + mediaColumn("ZMEDIAURL")
        + " FROM ZWAMESSAGE m LEFT JOIN ZWAMEDIAITEM i ON i.Z_PK = m.ZMEDIAITEM"
        + (chatsInOrder() ? messageSelection("2, 4, m.Z_PK", messageKeys()) : tableOrderSelection(messageKeys()));
    SqlStatement messages(m_database.handle(), sql);
    // Chats read one after another are let go one after another: room kept
    // for all of them at once would hold the whole table's worth.
    if (!chatsInOrder()) {
        // Counts each chat's rows so that room for its messages is reserved before the table-order
        // pass.
        SqlStatement counts(m_database.handle(),
                            "SELECT " + column("ZCHATSESSION") + ", COUNT(*) FROM ZWAMESSAGE m GROUP BY 1");
        reserveMessages(counts, m_chats);
    }
    // Column 1, the chat, is not decoded here: forEachMessageMade reads it to find the chat. A
    // null date leaves hasDate false.
    const auto decode = [&](MessageRow& row) {
        row.id = messages.integer(0);
        row.fromMe = messages.integer(2) != 0;
        row.hasDate = !messages.isNull(3);
        row.date = dateOf(messages, 3, DateUnit::AppleSeconds);
        messages.readText(4, row.text);
        row.type = static_cast<int>(messages.integer(5));
        row.starred = messages.integer(6) != 0;
        row.member = messages.isNull(7) ? -1 : messages.integer(7);
        messages.readText(8, row.fromJid);
        messages.readText(9, row.pushName);
        row.hasMedia = !messages.isNull(10);
        messages.readText(11, row.mediaPath);
        messages.readText(12, row.thumbnailPath);
        messages.readText(13, row.title);
        row.duration = messages.real(14);
        row.latitude = messages.real(15);
        row.longitude = messages.real(16);
        messages.readText(17, row.vcardName);
        messages.readText(18, row.vcardString);
        messages.readText(19, row.mediaUrl);
    };
    const MessageMaker<MessageRow> make = [&](const MessageRow& row, devdata_chat& chat, FinishedMessage& finished) {
        makeMessage(row, files, chat, finished);
    };
    // A sketch skips the date, the sender, the avatar and most file lookups, so it is cheap to
    // make. A message the search wants is made whole later.
    const MessageMaker<MessageRow> sketch = [&](const MessageRow& row, devdata_chat& chat, FinishedMessage& finished) {
        makeMessage(row, files, chat, finished, Making::Sketch);
    };
    // The rows come in the table's order, as the check reads them: each chat
    // is sorted by its date and row key once all are read. Asked in their
    // chats' order, each chat goes on as its last row is read.
    return forEachMessageMade(messages, 1, m_chats, stop, std::string(kDatabase) + " has an unreadable message table.",
                              data, decode, make,
                              chatsInOrder() ? RowOrder::chatAfterChat() : RowOrder::tableOrder(3), sketch);
}

// A known group member's jid takes precedence over ZFROMJID.
std::string WhatsAppReader::senderJidOf(const MessageRow& row) const
{
    const auto member = m_members.find(row.member);
    return member != m_members.end() ? member->second.jid : row.fromJid;
}

// Tries, in order: empty for own messages, then the chat's name outside groups, then the member's
// name, the push name of the sender's jid, the row's push name, and the member's number. When none
// of these exist, it gives empty.
std::string WhatsAppReader::senderOf(const MessageRow& row, const devdata_chat& chat) const
{
    if (row.fromMe)
        return std::string();
    if (!chat.group)
        return chat.name;
    const auto member = m_members.find(row.member);
    if (member != m_members.end() && !member->second.name.empty())
        return member->second.name;
    const std::string jid = senderJidOf(row);
    const auto pushed = m_pushNames.find(jid);
    if (pushed != m_pushNames.end())
        return pushed->second;
    if (!row.pushName.empty())
        return row.pushName;
    return member != m_members.end() ? numberOf(member->second.jid) : std::string();
}

// Leaves finished.chat null on every early return, and a null chat drops the message. It is set
// only once the message is known to be kept.
void WhatsAppReader::makeMessage(const MessageRow& row, const AppDomainFiles& files, devdata_chat& chat,
                                 FinishedMessage& finished, Making making) const
{
    finished.chat = nullptr;
    MadeMessage& message = finished.message;
    message = MadeMessage();
    message.id = std::to_string(row.id);
    message.fromMe = row.fromMe;
    message.starred = row.starred;
    message.text = row.text;
    // A sketch never gets a date, and a null date leaves the message undated.
    if (row.hasDate && making == Making::Whole)
        MessageDate::setAppleTime(message, row.date);

    switch (row.type) {
    case TypeGroupEvent:
    case TypeSystem:
        // The app shows its own lines whether or not their words are kept.
        message.abnormal = true;
        break;
    case TypeDeleted:
        message.abnormal = true;
        message.text = ChatText::kDeletedMessage;
        break;
    case TypeText:
        // Without its words a text message shows nothing in the app.
        if (row.text.empty())
            return;
        break;
    default:
        message.attachment = attachmentOf(row, files, making);
        // A media message with neither an attachment nor words would show nothing, so it is
        // dropped.
        if (!message.attachment && message.text.empty())
            return;
        break;
    }
    // Media types keep their item's title as the caption, but only when the message has no words
    // of its own.
    if (message.text.empty() && !row.title.empty()
        && (row.type == TypeImage || row.type == TypeVideo || row.type == TypeGif || row.type == TypeViewOnceImage
            || row.type == TypeViewOnceVideo))
        message.text = row.title;  // the caption

    finished.chat = &chat;
    if (making == Making::Sketch)
        return;
    finished.sender = senderOf(row, chat);
    // Own messages get no avatar. In groups the sender's picture is looked up by their jid;
    // otherwise the chat's picture is used.
    finished.avatar = row.fromMe ? std::string() : chat.group ? avatarOf(senderJidOf(row)) : chat.avatar;
    // For messages without a vCard, vcardString is empty, so the number is empty.
    finished.contactNumber = vcardField(row.vcardString, "TEL");
}

// Gives null only in the default branch, for an unlisted type with no file. Every listed type gets
// an attachment even without a file.
std::unique_ptr<MadeAttachment> WhatsAppReader::attachmentOf(const MessageRow& row, const AppDomainFiles& files,
                                                             Making making) const
{
    auto attachment = std::make_unique<MadeAttachment>();
    // A sketch the search wants is made whole after, which tells of a path dropped.
    const AppDomainFiles::Dropped dropped =
        making == Making::Sketch ? AppDomainFiles::Dropped::Unlogged : AppDomainFiles::Dropped::Logged;
    attachment->relativePath = files.relativePathOf(kMediaBase, row.mediaPath, dropped);
    attachment->thumbnailRelativePath = files.relativePathOf(kMediaBase, row.thumbnailPath, dropped);
    // Looking a file up in the backup's list and on disk is most of a sketch's cost.
    if (making == Making::Whole) {
        // Storage paths are resolved only for whole messages. Empty relative paths still pass
        // through storagePathOf.
        attachment->localPath = files.storagePathOf(attachment->relativePath);
        attachment->thumbnailLocalPath = files.storagePathOf(attachment->thumbnailRelativePath);
    }
    attachment->fileName = BackupPaths::fileNameOf(attachment->relativePath);

    switch (row.type) {
    case TypeImage:
    case TypeViewOnceImage:
        attachment->fileType = DEVDATA_FILE_IMAGE;
        break;
    case TypeVideo:
    case TypeViewOnceVideo:
    case TypeGif:
        attachment->fileType = DEVDATA_FILE_VIDEO;
        break;
    case TypeAudio:
        attachment->fileType = DEVDATA_FILE_AUDIO;
        // Voice messages are recorded as Opus; their length is known.
        if (ChatText::endsWith(row.mediaPath, ".opus") && row.duration > 0)
            attachment->content = AttachmentContent::voice(std::llround(row.duration * 1000));
        break;
    case TypeSticker:
        attachment->fileType = DEVDATA_FILE_STICKER;
        break;
    case TypeDocument:
        attachment->fileType = DEVDATA_FILE_DOCUMENT;
        attachment->fileName = documentName(row.title, attachment->fileName);
        break;
    case TypeContact: {
        attachment->fileType = DEVDATA_FILE_CONTACT;
        // A stored vCard name takes precedence over the card's FN line. The same name also serves
        // as the file name.
        const std::string name = row.vcardName.empty() ? vcardField(row.vcardString, "FN") : row.vcardName;
        const std::string number = vcardField(row.vcardString, "TEL");
        attachment->content = AttachmentContent::contact(name, number);
        attachment->fileName = name;
        break;
    }
    case TypeLocation: {
        attachment->fileType = DEVDATA_FILE_LOCATION;
        attachment->content = AttachmentContent::location(row.title, row.latitude, row.longitude);
        break;
    }
    case TypeLink:
        attachment->fileType = DEVDATA_FILE_LINK;
        // The item's URL is used first, and otherwise the first address found in the text. The
        // title, or failing that the link itself, becomes the file name.
        attachment->content = row.mediaUrl.empty() ? ChatText::firstAddressIn(row.text) : row.mediaUrl;
        attachment->fileName = row.title.empty() ? attachment->content : row.title;
        break;
    case TypeCall:
    case TypeGroupCall:
        attachment->fileType = DEVDATA_FILE_VOICE_CALL;
        break;
    default:
        if (attachment->relativePath.empty())
            return nullptr;
        // The file's own bytes tell its type: a sketch needs it too.
        if (making == Making::Sketch)
            attachment->localPath = files.storagePathOf(attachment->relativePath);
        // A file that is unreadable or of an unknown type gets whatever MediaTypeProbe returns for
        // it.
        attachment->fileType = MediaTypeProbe::fileTypeOf(attachment->localPath);
        break;
    }
    return attachment;
}

// The order matters. Names and avatars must exist before readChats falls back to them. Chats must
// be in m_chats before messages can be matched to them. The && chain stops at the first step that
// fails, and checked still sees that result.
bool WhatsAppReader::read(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop)
{
    if (!m_database.open(files.data(), files.databasePath(), kSchema, AppDatabase::Check::Beside))
        return failToOpen(m_database);
    if (!readNames())
        return checked(m_database, false);
    readAvatars(files.data());
    return checked(m_database,
                   readChats(data) && countStatusMessages(data) && readMessagesOfChats(files, data, stop)
                       && readChatless(files, data, stop));
}

} // namespace ravel
