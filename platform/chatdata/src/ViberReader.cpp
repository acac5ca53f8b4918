/*
 * Reads the app's chat database into chats and messages, in a fixed order that read enforces.
 * Members come first, because their names and phone numbers name chats and senders. Chats come
 * next, each registered in m_chats under its Z_PK and added to data. Messages come last, through
 * one query that joins attachment, location and call rows and pulls details out of JSON metadata.
 * Each message row is decoded into a MessageRow, and makeMessage and attachmentOf turn it into a
 * message with an optional attachment. Chatless messages are read last.
 */
#include "ViberReader.h"

#include "AttachmentContent.h"
#include "AppDomainFiles.h"
#include "BackupPaths.h"
#include "ChatAppFiles.h"
#include "ChatText.h"
#include "MediaTypeProbe.h"
#include "MessageDate.h"

#include <algorithm>
#include <cmath>

namespace ravel {

namespace {

// Where the app keeps the files of its messages, in the order they are looked for.
const char* const kFileFolders[] = {"Documents/Attachments/", "Documents/FileMessages/", "Documents/VoiceMessages/"};
// ZSTATE of an incoming message; any other state marks the message as one's own.
const char kReceived[] = "received";
// ZSYSTEMTYPE values of formatted messages (contact cards among them), calls and links.
const char kFormattedType[] = "formatted";
const char kCallType[] = "systemCallLog";
const char kLinkType[] = "url";
// What the reader cannot do without: the chats, and a message's chat, date,
// words, and its file and place, which are all a message of either may show.
const AppDatabase::Schema kSchema = {
    {"ZCONVERSATION", {}},
    {"ZVIBERMESSAGE", {"ZCONVERSATION", "ZDATE", "ZTEXT", "ZATTACHMENT", "ZLOCATION"}},
    {"ZATTACHMENT", {}, false},
    {"ZVIBERLOCATION", {}, false},
};

// Matches substrings, so "voicemessage" holds "voice"; an empty list holds nothing.
bool holdsAny(const std::string& text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&text](const char* word) { return text.find(word) != std::string::npos; });
}

} // namespace

// One decoded message row. The has flags keep SQL NULL apart from zero and empty, since the column
// readers return 0 or "" for NULL.
struct ViberReader::MessageRow
{
    std::int64_t id = 0;
    bool hasDate = false;
    double date = 0;
    bool hasState = false;
    std::string state;
    bool hasSender = false;
    std::int64_t sender = 0;
    std::string text;
    std::string systemType;
    bool deleted = false;
    bool hasAttachment = false;
    std::string attachmentName;
    std::string attachmentType;
    double attachmentDuration = 0;
    bool hasLocation = false;
    double latitude = 0;
    double longitude = 0;
    std::string address;
    bool isCall = false;
    std::string callType;
    std::string documentName;
    double voiceSeconds = 0;
    std::string url;
    std::string urlTitle;
    std::string contactName;
    std::string contactPhone;
    std::string formattedText;
};

std::string ViberReader::linkOf(const MessageRow& row)
{
    // Link details in the metadata win.
    if (!row.url.empty())
        return row.url;
    // A link message without details: the address in its words.
    const std::string typed = row.systemType == kLinkType ? ChatText::firstAddressIn(row.text) : std::string();
    // Only a link-type message falls back to its words, and only an address that passes as a web
    // address is kept.
    return ChatText::isWebAddress(typed) ? typed : std::string();
}

bool ViberReader::readMembers()
{
    // Without a member table, the step still succeeds: chats and senders then fall back to phone
    // numbers, chat names or ids.
    if (!m_database.hasTable("ZMEMBER"))
        return true;
    // A member's phone is its phone row with the lowest Z_PK, or a NULL literal when there is no
    // phone table.
    const std::string phone = m_database.hasTable("ZPHONENUMBER")
        ? "(SELECT " + m_database.column("p", "ZPHONENUMBER", "ZPHONE") + " FROM ZPHONENUMBER p WHERE "
            + m_database.column("p", "ZPHONENUMBER", "ZMEMBER") + " = b.Z_PK ORDER BY p.Z_PK LIMIT 1)"
        : std::string("NULL");
    SqlStatement members(m_database.handle(), "SELECT b.Z_PK, " + m_database.column("b", "ZMEMBER", "ZDISPLAYFULLNAME")
                                                  + ", " + m_database.column("b", "ZMEMBER", "ZDISPLAYSHORTNAME") + ", "
                                                  + m_database.column("b", "ZMEMBER", "ZNAME") + ", " + phone
                                                  + " FROM ZMEMBER b");
    return readRows(members, "Contacts.data has an unreadable member table.", [&] {
        Member member;
        member.phone = members.text(4);
        // The first non-empty name wins: full name, then short name, then name. If a member has
        // only the short name "Ann", "Ann" is used.
        for (int column = 1; column <= 3 && member.name.empty(); ++column)
            member.name = members.text(column);
        if (member.name.empty())
            member.name = member.phone;
        // Keyed by Z_PK, the value chats' ZINTERLOCUTOR and messages' ZPHONENUMINDEX are looked up
        // by.
        m_members[members.integer(0)] = member;
    });
}

bool ViberReader::readChats(devdata_chat_data& data)
{
    const std::string table = "ZCONVERSATION";
    // Most recent chats come first by ZDATE, with Z_PK breaking ties so the order is stable.
    SqlStatement chats(m_database.handle(), "SELECT c.Z_PK, " + m_database.column("c", table, "ZNAME") + ", "
                                                + m_database.column("c", table, "ZGROUPID") + ", "
                                                + m_database.column("c", table, "ZINTERLOCUTOR") + ", "
                                                + m_database.column("c", table, "ZBEINGDELETED")
                                                + " FROM ZCONVERSATION c ORDER BY "
                                                + m_database.column("c", table, "ZDATE") + " DESC, c.Z_PK");
    if (!chats.isValid())
        return fail("Contacts.data has an unreadable chat table.");
    while (chats.step()) {
        auto chat = std::make_unique<devdata_chat>();
        const std::string groupId = chats.text(2);
        // An empty group id, or "0", marks a one-to-one chat.
        chat->group = !groupId.empty() && groupId != "0";
        // A NULL interlocutor is looked up as -1.
        const auto partner = m_members.find(chats.isNull(3) ? -1 : chats.integer(3));
        chat->name = chats.text(1);
        if (chat->name.empty() && partner != m_members.end())
            chat->name = partner->second.name;
        // The id is the group id for a group, else the partner's phone, else the chat's Z_PK as
        // text: Z_PK 12 with no phone gives "12".
        chat->id = chat->group ? groupId
            : partner != m_members.end() && !partner->second.phone.empty() ? partner->second.phone
                                                                            : std::to_string(chats.integer(0));
        if (chat->name.empty())
            chat->name = chat->id;
        chat->deleted = chats.integer(4) != 0;
        // A chat that m_chats.add refuses is not added and is freed here with its unique_ptr.
        if (m_chats.add(chats.integer(0), chat.get()))
            data.chats.push_back(std::move(chat));
    }
    // A step that ended without failure is success; a failed one is reported through failReading.
    return !chats.failed() || failReading(chats, "Contacts.data has an unreadable chat table.");
}

ChatAppReader::MessageKeys ViberReader::messageKeys() const
{
    return keysOf("ZVIBERMESSAGE", "ZCONVERSATION", "ZDATE", "ZCONVERSATION");
}

bool ViberReader::readMessages(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop)
{
    const AppDomainFiles& media = files.media();
    // Swaps the argument order to table, alias, name, to match the joined tables below.
    auto column = [&](const char* table, const char* alias, const char* name) {
        return m_database.column(alias, table, name);
    };
    auto message = [&](const char* name) { return column("ZVIBERMESSAGE", "m", name); };
    // JSON details of a message; NULL when it has none or they do not parse.
    auto detail = [](const std::string& json, const char* path) {
        // The json_valid guard turns malformed metadata into NULL, because json_extract on invalid
        // JSON raises an SQL error that would stop the whole query.
        return "CASE WHEN json_valid(" + json + ") THEN json_extract(" + json + ", '" + path + "') END";
    };
    const std::string metadata = message("ZMETADATA");
    const std::string text = message("ZTEXT");
    const std::string systemType = message("ZSYSTEMTYPE");
    // A formatted message's text is JSON; a contact card's button carries the
    // card in its action parameters.
    auto formatted = [&](const char* keys, const char* within) {
        // Takes the first text leaf in document order whose lowercased key is one of keys and
        // whose lowercased path matches within. "%parameter%" keeps only paths through action
        // parameters, while "%" accepts any path.
        return "CASE WHEN " + systemType + " = '" + kFormattedType + "' AND json_valid(" + text
            + ") THEN (SELECT t.value FROM json_tree(" + text + ") t WHERE t.type = 'text' AND lower(t.key) IN ("
            + keys + ") AND lower(t.path) LIKE '" + within + "' ORDER BY t.id LIMIT 1) END";
    };
    // LEFT JOINs keep messages that have no attachment or location. Their a.Z_PK and l.Z_PK come
    // out NULL, and decode uses that as hasAttachment and hasLocation.
    std::string joins = " LEFT JOIN ZATTACHMENT a ON a.Z_PK = m.ZATTACHMENT LEFT JOIN ZVIBERLOCATION l ON l.Z_PK = m.ZLOCATION";
    // Grouping by message leaves at most one call row per message, so the join cannot repeat
    // messages; MAX picks one call type when there are several.
    if (m_database.hasTable("ZRECENT"))
        joins += " LEFT JOIN (SELECT " + column("ZRECENT", "r", "ZCALLLOGMESSAGE") + " AS callMessage, MAX("
            + column("ZRECENT", "r", "ZCALLTYPE")
            + ") AS callType FROM ZRECENT r GROUP BY 1) c ON c.callMessage = m.Z_PK";
    auto joined = [&](const char* table, const std::string& expression) {
        return m_database.hasTable(table) ? expression : std::string("NULL");
    };
    // decode reads columns by position, 0 to 24, so any column added or moved here must be matched
    // there. A message's own ZCALLTYPE wins over the call log's.
    SqlStatement messages(
        m_database.handle(),
        "SELECT m.Z_PK, " + message("ZCONVERSATION") + ", " + message("ZDATE") + ", " + message("ZSTATE") + ", "
            + message("ZPHONENUMINDEX") + ", " + text + ", " + systemType + ", " + message("ZBEINGDELETED") + ", "
            + "a.Z_PK, " + column("ZATTACHMENT", "a", "ZNAME") + ", "
            + column("ZATTACHMENT", "a", "ZTYPE") + ", " + column("ZATTACHMENT", "a", "ZDURATION") + ", "
            + "l.Z_PK, " + column("ZVIBERLOCATION", "l", "ZLATITUDE") + ", "
            + column("ZVIBERLOCATION", "l", "ZLONGITUDE") + ", " + column("ZVIBERLOCATION", "l", "ZADDRESS") + ", "
            + joined("ZRECENT", "c.callMessage") + ", COALESCE(" + message("ZCALLTYPE") + ", "
            + joined("ZRECENT", "c.callType") + "), " + detail(metadata, "$.fileInfo.FileName") + ", "
            + detail(metadata, "$.audio_ptt.duration") + ", " + detail(metadata, "$.URL") + ", "
            + detail(metadata, "$.Title") + ", COALESCE("
            + formatted("'name', 'contactname', 'contact_name', 'displayname'", "%parameter%") + ", "
            + detail(metadata, "$.contact.name") + "), COALESCE("
            + formatted("'phone', 'phonenumber', 'phone_number', 'number', 'contactphone', 'contact_phone', "
                        "'contactnumber', 'contact_number'",
                        "%parameter%")
            + ", " + detail(metadata, "$.contact.phone_number") + "), " + formatted("'text'", "%")
            + " FROM ZVIBERMESSAGE m" + joins + messageSelection("2, 3, m.Z_PK", messageKeys()));
    SqlStatement counts(m_database.handle(),
                        "SELECT " + message("ZCONVERSATION") + ", COUNT(*) FROM ZVIBERMESSAGE m GROUP BY 1");
    // Message counts per chat let each chat reserve room before its messages are added.
    reserveMessages(counts, m_chats);
    auto decode = [&](MessageRow& row) {
        row.id = messages.integer(0);
        row.hasDate = !messages.isNull(2);
        row.date = dateOf(messages, 2, DateUnit::AppleSeconds);
        row.hasState = !messages.isNull(3);
        messages.readText(3, row.state);
        row.hasSender = !messages.isNull(4);
        row.sender = messages.integer(4);
        messages.readText(5, row.text);
        messages.readText(6, row.systemType);
        row.deleted = messages.integer(7) != 0;
        row.hasAttachment = !messages.isNull(8);
        messages.readText(9, row.attachmentName);
        row.attachmentType = ChatText::lowerCase(messages.text(10));
        row.attachmentDuration = messages.real(11);
        row.hasLocation = !messages.isNull(12);
        row.latitude = messages.real(13);
        row.longitude = messages.real(14);
        messages.readText(15, row.address);
        row.callType = ChatText::lowerCase(messages.text(17));
        // A message is a call when a call-log row points at it or its system type is the call-log
        // type.
        row.isCall = !messages.isNull(16) || row.systemType == kCallType;
        messages.readText(18, row.documentName);
        row.voiceSeconds = messages.real(19);
        messages.readText(20, row.url);
        messages.readText(21, row.urlTitle);
        messages.readText(22, row.contactName);
        messages.readText(23, row.contactPhone);
        messages.readText(24, row.formattedText);
    };
    const MessageMaker<MessageRow> make = [&](const MessageRow& row, devdata_chat& chat, FinishedMessage& finished) {
        makeMessage(row, media, chat, finished);
    };
    return forEachMessageMade(messages, 1, m_chats, stop, "Contacts.data has an unreadable message table.", data,
                              decode, make);
}

bool ViberReader::isServiceLine(const std::string& systemType)
{
    // Members added, the group's name or icon changed; every other system
    // type (locations, contact cards, calls, links, rich media) is a message.
    const std::string type = ChatText::lowerCase(systemType);
    return holdsAny(type, {"member", "name", "icon"});
}

void ViberReader::makeMessage(const MessageRow& row, const AppDomainFiles& media, devdata_chat& chat,
                              FinishedMessage& finished) const
{
    // finished.chat stays null on the early return below and is set only once the message is
    // complete.
    finished.chat = nullptr;
    MadeMessage& message = finished.message;
    message = MadeMessage();
    message.id = std::to_string(row.id);
    // Outgoing messages go through "send", "delivered" and "seen"; older
    // versions leave the sender of one's own messages empty instead.
    message.fromMe = row.hasState ? row.state != kReceived : !row.hasSender;
    // A formatted message shows its words, never its JSON.
    message.text = row.systemType == kFormattedType ? row.formattedText : row.text;
    if (row.hasDate)
        MessageDate::setAppleTime(message, row.date, MessageDate::Precision::Seconds);

    if (row.deleted) {
        message.abnormal = true;
        message.text = ChatText::kDeletedMessage;
    } else if (isServiceLine(row.systemType)) {
        // The app shows its own lines whether or not their words are kept.
        message.abnormal = true;
    } else {
        message.attachment = attachmentOf(row, media);
        // A contact card's text is cleared, and its card shows as the attachment instead.
        if (message.attachment && message.attachment->fileType == DEVDATA_FILE_CONTACT)
            message.text.clear();
        // Without its words a text message shows nothing in the app.
        if (!message.attachment && message.text.empty())
            return;
    }

    finished.sender.clear();
    if (!message.fromMe) {
        const auto member = m_members.find(row.hasSender ? row.sender : -1);
        // A sender with no member row gets an empty name in a group, and the chat's name in a
        // one-to-one chat.
        finished.sender = member != m_members.end() ? member->second.name : chat.group ? std::string() : chat.name;
    }
    finished.avatar.clear();
    finished.contactNumber = row.contactPhone;
    finished.chat = &chat;
}

void ViberReader::locateFile(MadeAttachment& attachment, const std::string& name,
                             const AppDomainFiles& media) const
{
    // The first folder gives the relative path, and an empty answer means there is no file to look
    // for.
    attachment.relativePath = media.relativePathOf(kFileFolders[0], name);
    if (attachment.relativePath.empty())
        return;
    // Folders are tried in order, and the first stored file found sets both paths. If none is
    // found, the first folder's relative path stays and the local path is empty.
    for (const char* folder : kFileFolders) {
        const std::string path = folder + name;
        attachment.localPath = media.storagePathOf(path);
        if (!attachment.localPath.empty()) {
            attachment.relativePath = path;
            break;
        }
    }
    attachment.fileName = BackupPaths::fileNameOf(attachment.relativePath);
}

std::unique_ptr<MadeAttachment> ViberReader::attachmentOf(const MessageRow& row,
                                                                   const AppDomainFiles& media) const
{
    auto attachment = std::make_unique<MadeAttachment>();
    // The kinds are tried in a fixed order, and the first that matches wins: call, location,
    // contact card, file, link.
    if (row.isCall) {
        attachment->fileType = row.callType.find("video") != std::string::npos ? DEVDATA_FILE_VIDEO_CALL
                                                                               : DEVDATA_FILE_VOICE_CALL;
    } else if (row.hasLocation) {
        attachment->fileType = DEVDATA_FILE_LOCATION;
        attachment->content = AttachmentContent::location(row.address, row.latitude, row.longitude);
    } else if (!row.contactName.empty() || !row.contactPhone.empty()) {
        attachment->fileType = DEVDATA_FILE_CONTACT;
        attachment->fileName = row.contactName.empty() ? row.contactPhone : row.contactName;
        attachment->content = AttachmentContent::contact(row.contactName, row.contactPhone);
    } else if (row.hasAttachment) {
        locateFile(*attachment, row.attachmentName, media);
        const std::string& type = row.attachmentType;
        if (holdsAny(type, {"sticker"})) {
            attachment->fileType = DEVDATA_FILE_STICKER;
        } else if (holdsAny(type, {"voice", "ptt", "audio"})) {
            attachment->fileType = DEVDATA_FILE_AUDIO;
            // The metadata's voice length wins over the attachment's duration; 3.4 seconds becomes
            // 3400 ms.
            const double seconds = row.voiceSeconds > 0 ? row.voiceSeconds : row.attachmentDuration;
            if (seconds > 0)
                attachment->content = AttachmentContent::voice(std::llround(seconds * 1000));
        } else if (holdsAny(type, {"video", "gif"})) {
            attachment->fileType = DEVDATA_FILE_VIDEO;
        } else if (holdsAny(type, {"picture", "image", "photo"})) {
            attachment->fileType = DEVDATA_FILE_IMAGE;
        } else if (holdsAny(type, {"file", "document"})) {
            attachment->fileType = DEVDATA_FILE_DOCUMENT;
            // The document's own name replaces the stored one only when it is a bare file name,
            // with no folders in it.
            if (!row.documentName.empty() && BackupPaths::fileNameOf(row.documentName) == row.documentName)
                attachment->fileName = row.documentName;
        } else {
            // An unrecognised type is probed from the located file's content.
            attachment->fileType = MediaTypeProbe::fileTypeOf(attachment->localPath);
        }
    } else if (!linkOf(row).empty()) {
        attachment->fileType = DEVDATA_FILE_LINK;
        attachment->content = linkOf(row);
        attachment->fileName = row.urlTitle.empty() ? attachment->content : row.urlTitle;
    } else {
        // A message without any attachment gives null, and makeMessage then drops it if it also
        // has no words.
        return nullptr;
    }
    return attachment;
}

bool ViberReader::read(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop)
{
    if (!m_database.open(files.data(), files.databasePath(), kSchema, AppDatabase::Check::Beside))
        return failToOpen(m_database);
    // && stops at the first failed step, so later steps never run on data read only in part.
    return checked(m_database, readMembers() && readChats(data) && readMessages(files, data, stop)
                                   && readChatless(files, data, stop));
}

} // namespace ravel
