#include "KikReader.h"

#include "AppDomainFiles.h"
#include "BackupPaths.h"
#include "ChatAppFiles.h"
#include "ChatText.h"
#include "MediaTypeProbe.h"
#include "MessageDate.h"
#include "PlistDocument.h"

namespace ravel {

namespace {

// In the account's folder: the files of attachments, named by their content
// id, and property lists of their metadata (with a small picture, not the file).
const char kCacheFolder[] = "/content_manager/data_cache/";
const char kMetadataFolder[] = "/attachments/";
const char kGroupSuffix[] = "@groups.kik.com";
// The table that files messages under chats, as Core Data names it after
// the chat entity's number: its chat's column, then its message's. Matching a
// message's user with a chat's instead would lose one's own messages and
// those of groups.
const AppDatabase::NeededTable kChatsOfMessages{"Z_*MESSAGES", {"CHAT", "MESSAGES"}, false, "KIKChat"};
// What the reader cannot do without: the chats, a message's kind, date and
// words, its chat, and its file's content. ZRECEIVEDTIMESTAMP only stands in
// for a date not kept.
const AppDatabase::Schema kSchema = {
    {"ZKIKCHAT", {}},
    {"ZKIKMESSAGE", {"ZTYPE", "ZTIMESTAMP", "ZBODY"}},
    kChatsOfMessages,
    {"ZKIKATTACHMENT", {"ZMESSAGE", "ZCONTENT"}, false},
};

// ZTYPE values of ZKIKMESSAGE. Group housekeeping lines (someone joined,
// left or was made an admin) are 3 and 4; others' messages are 1 in groups too.
enum MessageType {
    TypeReceived = 1,
    TypeSent = 2,
    TypeGroupAdmin = 3,
    TypeGroupHousekeeping = 4,
};

// The "file-name" of a content's metadata: an array of name and value pairs
// under "string".
std::string metadataFileName(const std::string& path)
{
    PlistDocument metadata;
    if (path.empty() || !metadata.load(path))
        return std::string();
    plist_t strings = plist_dict_get_item(metadata.root(), "string");
    const uint32_t count = plist_get_node_type(strings) == PLIST_ARRAY ? plist_array_get_size(strings) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        plist_t entry = plist_array_get_item(strings, i);
        if (plist_get_node_type(entry) != PLIST_DICT || PlistDocument::stringValue(entry, "name") != "file-name")
            continue;
        // A bare name only: it names the file when it is saved.
        const std::string name = PlistDocument::stringValue(entry, "value");
        return BackupPaths::fileNameOf(name) == name && name != "." && name != ".." ? name : std::string();
    }
    return std::string();
}

} // namespace

struct KikReader::MessageRow
{
    std::int64_t id = 0;
    int type = TypeReceived;
    std::int64_t user = 0;
    bool hasDate = false;
    double date = 0;
    std::string body;
    std::string content;
};

bool KikReader::readUsers()
{
    const std::string table = "ZKIKUSER";
    if (!m_database.hasTable(table))
        return true;
    auto column = [&](const char* name) { return m_database.column("u", table, name); };
    SqlStatement users(m_database.handle(), "SELECT u.Z_PK, " + column("ZDISPLAYNAME") + ", " + column("ZFIRSTNAME")
                                                + ", " + column("ZLASTNAME") + ", " + column("ZUSERNAME") + ", "
                                                + column("ZJID") + ", " + column("ZGROUPTAG") + " FROM ZKIKUSER u");
    return readRows(users, "kik.sqlite has an unreadable user table.", [&] {
        User user;
        const std::string jid = users.text(5);
        const std::string tag = users.text(6);
        user.group = ChatText::endsWith(jid, kGroupSuffix) || !tag.empty();
        user.id = users.text(4).empty() ? jid : users.text(4);
        user.name = users.text(1);
        if (user.name.empty()) {
            user.name = users.text(2);
            user.name += (user.name.empty() || users.text(3).empty() ? "" : " ") + users.text(3);
        }
        for (const std::string& fallback : {users.text(4), tag, jid.substr(0, jid.find('@'))}) {
            if (user.name.empty())
                user.name = fallback;
        }
        m_users[users.integer(0)] = user;
    });
}

bool KikReader::readChats(devdata_chat_data& data)
{
    const std::string table = "ZKIKCHAT";
    SqlStatement chats(m_database.handle(), "SELECT c.Z_PK, " + m_database.column("c", table, "ZUSER")
                                                + " FROM ZKIKCHAT c ORDER BY "
                                                + m_database.column("c", table, "ZDATEUPDATED") + " DESC, c.Z_PK");
    if (!chats.isValid())
        return fail("kik.sqlite has an unreadable chat table.");
    while (chats.step()) {
        auto chat = std::make_unique<devdata_chat>();
        const auto user = m_users.find(chats.isNull(1) ? -1 : chats.integer(1));
        if (user != m_users.end()) {
            chat->id = user->second.id;
            chat->name = user->second.name;
            chat->group = user->second.group;
        }
        if (chat->id.empty())
            chat->id = std::to_string(chats.integer(0));
        if (chat->name.empty())
            chat->name = chat->id;
        if (m_chats.add(chats.integer(0), chat.get()))
            data.chats.push_back(std::move(chat));
    }
    return !chats.failed() || failReading(chats, "kik.sqlite has an unreadable chat table.");
}

std::string KikReader::messagesWithChats() const
{
    const MessageKeys keys = messageKeys();
    return keys.chat + " FROM " + keys.from;
}

ChatAppReader::MessageKeys KikReader::messageKeys() const
{
    // A message's chats are those its link rows name (m_link, found by
    // read()); one without any is read with those whose chat is missing.
    auto column = [&](const char* name) { return m_database.column("m", "ZKIKMESSAGE", name); };
    const std::string chat = "j." + m_link[1];
    const std::string join = readingChatless() ? " LEFT JOIN " : " JOIN ";
    return {chat,
            "COALESCE(" + column("ZTIMESTAMP") + ", " + column("ZRECEIVEDTIMESTAMP") + ")",
            "m.Z_PK",
            "ZKIKMESSAGE m" + join + m_link[0] + " j ON j." + m_link[2] + " = m.Z_PK",
            "m.Z_PK = ?2",
            chatlessRows(chat, "ZKIKCHAT")};
}

bool KikReader::readMessages(const ChatAppFiles& appFiles, devdata_chat_data& data, const ReadStop& stop)
{
    const AppDomainFiles& files = appFiles.data();
    auto column = [&](const char* name) { return m_database.column("m", "ZKIKMESSAGE", name); };
    // A message's first attachment, joined once rather than looked up per message.
    const std::string attachments = " LEFT JOIN (SELECT a.ZMESSAGE AS message, a.ZCONTENT AS content, MIN(a.Z_PK)"
                                    " FROM ZKIKATTACHMENT a GROUP BY 1) a ON a.message = m.Z_PK";
    SqlStatement messages(m_database.handle(), "SELECT m.Z_PK, " + column("ZTYPE") + ", " + column("ZUSER")
                                                   + ", COALESCE(" + column("ZTIMESTAMP") + ", "
                                                   + column("ZRECEIVEDTIMESTAMP") + "), " + column("ZBODY")
                                                   + ", a.content, " + messagesWithChats() + attachments
                                                   + messageSelection("7, 4, m.Z_PK", messageKeys()));
    MessageRow row;
    const MessageSink<MessageRow> sink = messageSink<MessageRow>(
        [&](MessageRow& decoded, devdata_chat& chat) { addMessage(decoded, files, chat, data); });
    const char* unreadable = "kik.sqlite has an unreadable message table.";
    // A link row doubled (a table without its primary key) comes right after
    // its twin, the rows ordered by chat and message: read once.
    const devdata_chat* previousChat = nullptr;
    std::int64_t previousId = 0;
    return forEachMessage(messages, 6, m_chats, stop, unreadable, [&](devdata_chat& chat) {
        const std::int64_t id = messages.integer(0);
        if (&chat == previousChat && id == previousId)
            return;
        previousChat = &chat;
        previousId = id;
        row.id = id;
        row.type = static_cast<int>(messages.integer(1));
        row.user = messages.isNull(2) ? -1 : messages.integer(2);
        row.hasDate = !messages.isNull(3);
        row.date = dateOf(messages, 3, DateUnit::AppleSeconds);
        row.body = messages.text(4);
        row.content = messages.text(5);
        sink(row, chat);
    });
}

void KikReader::addMessage(const MessageRow& row, const AppDomainFiles& files, devdata_chat& chat,
                           devdata_chat_data& data)
{
    MadeMessage message;
    message.id = std::to_string(row.id);
    message.fromMe = row.type == TypeSent;
    message.text = row.body;
    if (row.hasDate)
        MessageDate::setAppleTime(message, row.date);

    if (row.type == TypeGroupAdmin || row.type == TypeGroupHousekeeping) {
        // The app shows its own lines whether or not their words are kept.
        message.abnormal = true;
    } else if (!row.content.empty()) {
        message.attachment = attachmentOf(row, files);
        // The body of a content message is its content id, not words.
        if (ChatText::lowerCase(row.body) == ChatText::lowerCase(row.content))
            message.text.clear();
    } else if (row.body.empty()) {
        return;  // without its words a text message shows nothing in the app
    }

    std::string sender;
    if (!message.fromMe && !message.abnormal) {
        // In a group the message's user is its sender, or the group itself
        // when the app did not keep who wrote.
        const auto user = m_users.find(row.user);
        sender = user != m_users.end() && !user->second.group ? user->second.name
            : chat.group                                     ? std::string()
                                                             : chat.name;
    }
    keepMessage(chat, std::move(message), data, sender);
}

const KikReader::ContentFacts& KikReader::factsOf(const std::string& content,
                                                  const MadeAttachment& attachment,
                                                  const AppDomainFiles& files)
{
    const auto known = m_contentFacts.find(content);
    if (known != m_contentFacts.end())
        return known->second;
    ContentFacts& facts = m_contentFacts[content];
    facts.fileType = MediaTypeProbe::fileTypeOf(attachment.localPath);
    const std::string metadata = files.relativePathOf(m_account + kMetadataFolder, content);
    facts.name = metadataFileName(files.storagePathOf(metadata));
    return facts;
}

std::unique_ptr<MadeAttachment> KikReader::attachmentOf(const MessageRow& row, const AppDomainFiles& files)
{
    auto attachment = std::make_unique<MadeAttachment>();
    if (ChatText::isWebAddress(row.content)) {
        attachment->fileType = DEVDATA_FILE_LINK;
        attachment->content = row.content;
        attachment->fileName = row.content;
        return attachment;
    }
    // ZCONTENT is the bare content id that names the cached file.
    attachment->relativePath = files.relativePathOf(m_account + kCacheFolder, row.content);
    attachment->localPath = files.storagePathOf(attachment->relativePath);
    const ContentFacts& facts = factsOf(row.content, *attachment, files);
    attachment->fileType = facts.fileType;
    attachment->fileName = facts.name;
    if (attachment->fileName.empty() && !attachment->relativePath.empty()) {
        // The app sends pictures as JPEG and videos as MPEG-4.
        const char* extension = attachment->fileType == DEVDATA_FILE_IMAGE ? ".jpg"
            : attachment->fileType == DEVDATA_FILE_VIDEO                  ? ".mp4"
                                                                           : "";
        attachment->fileName = BackupPaths::fileNameOf(attachment->relativePath) + extension;
    }
    return attachment;
}

bool KikReader::read(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop)
{
    if (!m_database.open(files.data(), files.databasePath(), kSchema, AppDatabase::Check::Beside))
        return failToOpen(m_database);
    // The open found it; asked again, so that no query is ever made without it.
    m_link = m_database.tableMatching(kChatsOfMessages);
    if (m_link.size() != kChatsOfMessages.columns.size() + 1)
        return checked(m_database,
                       failAsUnknownVersion("kik.sqlite is of an app version whose data this program cannot "
                                            "read: it has no one table that files its messages under chats."));
    m_account = BackupPaths::parentOf(files.databasePath());
    return checked(m_database, readUsers() && readChats(data) && readMessages(files, data, stop)
                                   && readChatless(files, data, stop));
}

} // namespace ravel
