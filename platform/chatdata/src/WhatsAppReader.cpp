#include "WhatsAppReader.h"

#include "AppDomainFiles.h"
#include "AtomicFile.h"
#include "BackupPaths.h"
#include "ChatDataLog.h"
#include "JsonText.h"
#include "MediaTypeProbe.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace ravel {

namespace {

const char kDatabase[] = "ChatStorage.sqlite";
const char kMediaBase[] = "Message/";
const char kProfileFolder[] = "Media/Profile/";
const char kDeletedText[] = "This message was deleted";
constexpr double kAppleEpochOffset = 978307200.0;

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
    TypeSystem = 10,
    TypeGif = 11,
    TypeDeleted = 14,
    TypeSticker = 15,
    TypeViewOnceImage = 38,
    TypeViewOnceVideo = 39,
    TypeCall = 59,
    TypeGroupCall = 66,
};

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string numberOf(const std::string& jid)
{
    return jid.substr(0, jid.find('@'));
}

std::string extensionOf(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

// A document keeps the name it was sent with when the database has it.
std::string documentName(const std::string& title, const std::string& storedName)
{
    if (title.empty() || title.find('/') != std::string::npos || title == "." || title == "..")
        return storedName;
    const std::string extension = extensionOf(storedName);
    return extension.empty() || endsWith(title, extension) ? title : title + extension;
}

std::string vcardField(const std::string& vcard, const std::string& field)
{
    std::size_t start = 0;
    while (start < vcard.size()) {
        std::size_t end = vcard.find('\n', start);
        if (end == std::string::npos)
            end = vcard.size();
        std::string line = vcard.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const std::string name = line.substr(0, line.find_first_of(";:"));
            if (name == field || endsWith(name, "." + field))
                return line.substr(colon + 1);
        }
        start = end + 1;
    }
    return std::string();
}

std::string firstAddressIn(const std::string& text)
{
    for (const char* scheme : {"https://", "http://"}) {
        const std::size_t at = text.find(scheme);
        if (at != std::string::npos)
            return text.substr(at, text.find_first_of(" \n\t", at) - at);
    }
    return text;
}

std::string coordinates(double latitude, double longitude)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.6f, %.6f", latitude, longitude);
    return text;
}

} // namespace

struct WhatsAppReader::MessageRow
{
    std::int64_t id = 0;
    std::int64_t chat = 0;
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

WhatsAppReader::~WhatsAppReader()
{
    m_database.close();
    if (!m_copyFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_copyFolder, ignored);
    }
}

std::string WhatsAppReader::column(const std::string& alias, const std::string& table, const std::string& name) const
{
    const std::string qualified = m_database.columnOrNull(table, name);
    return qualified == "NULL" ? qualified : alias + "." + name;
}

bool WhatsAppReader::openDatabase(const AppDomainFiles& files)
{
    const std::string database = files.storagePathOf(kDatabase);
    if (database.empty())
        return fail(std::string(kDatabase) + " is not in the backup.");
    const std::string log = files.storagePathOf(std::string(kDatabase) + "-wal");
    if (log.empty())
        return (m_database.openReadOnly(database) && m_database.hasTable("ZWAMESSAGE"))
            || fail(std::string(kDatabase) + " of the backup is damaged.");

    // Changes not yet merged into the database wait in its log; SQLite reads
    // them only beside a database of the same name, so both are copied.
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/ravel-chat-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return fail("No temporary folder for " + std::string(kDatabase) + ".");
    m_copyFolder = pattern;
    const std::string copy = m_copyFolder + "/" + kDatabase;
    std::error_code code;
    std::filesystem::copy_file(database, copy, code);
    if (!code)
        std::filesystem::copy_file(log, copy + "-wal", code);
    if (code)
        return fail("Cannot copy " + std::string(kDatabase) + ": " + code.message() + ".");
    return (m_database.create(copy) && m_database.hasTable("ZWAMESSAGE"))
        || fail(std::string(kDatabase) + " of the backup is damaged.");
}

void WhatsAppReader::readNames()
{
    if (m_database.hasTable("ZWAPROFILEPUSHNAME")) {
        SqlStatement names(m_database.handle(), "SELECT " + column("p", "ZWAPROFILEPUSHNAME", "ZJID") + ", "
                                                    + column("p", "ZWAPROFILEPUSHNAME", "ZPUSHNAME")
                                                    + " FROM ZWAPROFILEPUSHNAME p");
        while (names.step()) {
            if (!names.isNull(0) && !names.text(1).empty())
                m_pushNames[names.text(0)] = names.text(1);
        }
    }
    if (m_database.hasTable("ZWAGROUPMEMBER")) {
        SqlStatement members(m_database.handle(), "SELECT g.Z_PK, " + column("g", "ZWAGROUPMEMBER", "ZMEMBERJID")
                                                      + ", " + column("g", "ZWAGROUPMEMBER", "ZCONTACTNAME")
                                                      + " FROM ZWAGROUPMEMBER g");
        while (members.step())
            m_members[members.integer(0)] = Member{members.text(1), members.text(2)};
    }
}

void WhatsAppReader::readAvatars(const AppDomainFiles& files)
{
    // Pictures are named "<number>-<time>.thumb" (small) or ".jpg"; the
    // newest small one is taken when there are several.
    std::unordered_map<std::string, std::string> chosen;
    for (const std::string& path : files.filesUnder(kProfileFolder)) {
        const std::string name = BackupPaths::fileNameOf(path);
        const std::string extension = extensionOf(name);
        if (extension != ".thumb" && extension != ".jpg")
            continue;
        std::string key = name.substr(0, name.size() - extension.size());
        const std::size_t dash = key.rfind('-');
        if (dash != std::string::npos && dash + 1 < key.size()
            && key.find_first_not_of("0123456789", dash + 1) == std::string::npos)
            key.resize(dash);
        std::string& current = chosen[key];
        const bool currentIsThumb = endsWith(current, ".thumb");
        const bool better = current.empty() || (extension == ".thumb" && !currentIsThumb)
            || ((extension == ".thumb") == currentIsThumb && path > current);
        if (better)
            current = path;
    }
    for (const auto& entry : chosen)
        m_avatars[entry.first] = files.storagePathOf(entry.second);
}

std::string WhatsAppReader::avatarOf(const std::string& jid) const
{
    const auto found = m_avatars.find(numberOf(jid));
    return found == m_avatars.end() ? std::string() : found->second;
}

bool WhatsAppReader::readChats(devdata_chat_data& data)
{
    const std::string table = "ZWACHATSESSION";
    if (!m_database.hasTable(table))
        return fail(std::string(kDatabase) + " has no chat table.");
    SqlStatement chats(m_database.handle(),
                       "SELECT s.Z_PK, " + column("s", table, "ZCONTACTJID") + ", " + column("s", table, "ZPARTNERNAME")
                           + ", " + column("s", table, "ZSESSIONTYPE") + ", " + column("s", table, "ZHIDDEN") + ", "
                           + column("s", table, "ZREMOVED") + ", " + column("s", table, "ZGROUPINFO")
                           + " FROM ZWACHATSESSION s ORDER BY " + column("s", table, "ZLASTMESSAGEDATE")
                           + " DESC, s.Z_PK");
    if (!chats.isValid())
        return fail(std::string(kDatabase) + " has an unreadable chat table.");
    while (chats.step()) {
        const std::string jid = chats.text(1);
        if (jid == "status@broadcast")
            continue;
        auto chat = std::make_unique<devdata_chat>();
        chat->id = jid.empty() ? std::to_string(chats.integer(0)) : jid;
        chat->name = chats.text(2);
        if (chat->name.empty()) {
            const auto pushed = m_pushNames.find(jid);
            chat->name = pushed != m_pushNames.end() ? pushed->second : numberOf(jid);
        }
        chat->group = chats.integer(3) == 1 || !chats.isNull(6) || endsWith(jid, "@g.us");
        chat->hidden = chats.integer(4) != 0;
        chat->deleted = chats.integer(5) != 0;
        chat->avatar = avatarOf(jid);
        m_chats[chats.integer(0)] = chat.get();
        data.chats.push_back(std::move(chat));
    }
    return !chats.failed() || fail(std::string(kDatabase) + " has an unreadable chat table.");
}

bool WhatsAppReader::readMessages(const AppDomainFiles& files, devdata_chat_data& data, const std::atomic<bool>& stop)
{
    const std::string m = "ZWAMESSAGE";
    const std::string media = "ZWAMEDIAITEM";
    const bool hasMedia = m_database.hasTable(media);
    auto mediaColumn = [&](const char* name) { return hasMedia ? column("i", media, name) : std::string("NULL"); };
    std::string join;
    if (hasMedia) {
        join = column("m", m, "ZMEDIAITEM") != "NULL" ? " LEFT JOIN ZWAMEDIAITEM i ON i.Z_PK = m.ZMEDIAITEM"
                                                      : " LEFT JOIN ZWAMEDIAITEM i ON i.ZMESSAGE = m.Z_PK";
    }
    const std::string sql = "SELECT m.Z_PK, " + column("m", m, "ZCHATSESSION") + ", " + column("m", m, "ZISFROMME")
        + ", " + column("m", m, "ZMESSAGEDATE") + ", " + column("m", m, "ZTEXT") + ", " + column("m", m, "ZMESSAGETYPE")
        + ", " + column("m", m, "ZSTARRED") + ", " + column("m", m, "ZGROUPMEMBER") + ", " + column("m", m, "ZFROMJID")
        + ", " + column("m", m, "ZPUSHNAME") + ", " + (hasMedia ? std::string("i.Z_PK") : std::string("NULL")) + ", "
        + mediaColumn("ZMEDIALOCALPATH") + ", " + mediaColumn("ZTHUMBNAILLOCALPATH") + ", " + mediaColumn("ZTITLE")
        + ", " + mediaColumn("ZMOVIEDURATION") + ", " + mediaColumn("ZLATITUDE") + ", " + mediaColumn("ZLONGITUDE")
        + ", " + mediaColumn("ZVCARDNAME") + ", " + mediaColumn("ZVCARDSTRING") + ", " + mediaColumn("ZMEDIAURL")
        + " FROM ZWAMESSAGE m" + join + " ORDER BY 2, 4, m.Z_PK";
    SqlStatement messages(m_database.handle(), sql);
    if (!messages.isValid())
        return fail(std::string(kDatabase) + " has an unreadable message table.");

    MessageRow row;
    std::int64_t currentChat = -1;
    devdata_chat* chat = nullptr;
    std::size_t count = 0;
    while (messages.step()) {
        if ((++count & 0x3ff) == 0 && stop)
            return false;
        row.chat = messages.integer(1);
        if (row.chat != currentChat) {
            currentChat = row.chat;
            const auto found = m_chats.find(row.chat);
            chat = found == m_chats.end() ? nullptr : found->second;
        }
        if (!chat)
            continue;
        row.id = messages.integer(0);
        row.fromMe = messages.integer(2) != 0;
        row.hasDate = !messages.isNull(3);
        row.date = messages.real(3);
        row.text = messages.text(4);
        row.type = static_cast<int>(messages.integer(5));
        row.starred = messages.integer(6) != 0;
        row.member = messages.isNull(7) ? -1 : messages.integer(7);
        row.fromJid = messages.text(8);
        row.pushName = messages.text(9);
        row.hasMedia = !messages.isNull(10);
        row.mediaPath = messages.text(11);
        row.thumbnailPath = messages.text(12);
        row.title = messages.text(13);
        row.duration = messages.real(14);
        row.latitude = messages.real(15);
        row.longitude = messages.real(16);
        row.vcardName = messages.text(17);
        row.vcardString = messages.text(18);
        row.mediaUrl = messages.text(19);
        addMessage(row, files, *chat, data);
    }
    return !messages.failed() || fail(std::string(kDatabase) + " has an unreadable message table.");
}

std::string WhatsAppReader::senderJidOf(const MessageRow& row) const
{
    const auto member = m_members.find(row.member);
    return member != m_members.end() ? member->second.jid : row.fromJid;
}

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

void WhatsAppReader::addMessage(const MessageRow& row, const AppDomainFiles& files, devdata_chat& chat,
                                devdata_chat_data& data)
{
    devdata_chat_message message;
    message.id = std::to_string(row.id);
    message.fromMe = row.fromMe;
    message.starred = row.starred;
    message.text = row.text;
    if (row.hasDate) {
        message.realDate = row.date + kAppleEpochOffset;
        const std::time_t seconds = static_cast<std::time_t>(std::floor(message.realDate));
        std::tm parts {};
        if (gmtime_r(&seconds, &parts))
            std::strftime(message.stringDate, sizeof(message.stringDate), "%m-%d-%Y %H:%M", &parts);
    }

    switch (row.type) {
    case TypeGroupEvent:
    case TypeSystem:
        if (row.text.empty())
            return;
        message.abnormal = true;
        break;
    case TypeDeleted:
        message.abnormal = true;
        message.text = kDeletedText;
        break;
    case TypeText:
        break;
    default:
        message.attachment = attachmentOf(row, files);
        if (!message.attachment && message.text.empty())
            return;
        break;
    }
    if (message.text.empty() && !row.title.empty()
        && (row.type == TypeImage || row.type == TypeVideo || row.type == TypeGif || row.type == TypeViewOnceImage
            || row.type == TypeViewOnceVideo))
        message.text = row.title;  // the caption

    message.contactName = data.shared(senderOf(row, chat));
    message.avatar = data.shared(row.fromMe ? std::string() : chat.group ? avatarOf(senderJidOf(row)) : chat.avatar);
    if (message.attachment)
        addFileOf(*message.attachment, row, data);
    chat.messages.push_back(std::move(message));
}

std::unique_ptr<devdata_chat_attachment> WhatsAppReader::attachmentOf(const MessageRow& row,
                                                                      const AppDomainFiles& files) const
{
    auto attachment = std::make_unique<devdata_chat_attachment>();
    attachment->relativePath = files.relativePathOf(kMediaBase, row.mediaPath);
    attachment->localPath = files.storagePathOf(attachment->relativePath);
    attachment->thumbnailRelativePath = files.relativePathOf(kMediaBase, row.thumbnailPath);
    attachment->thumbnailLocalPath = files.storagePathOf(attachment->thumbnailRelativePath);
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
        if (endsWith(row.mediaPath, ".opus") && row.duration > 0)
            attachment->content = JsonText().add("duration", std::llround(row.duration * 1000)).text();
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
        const std::string name = row.vcardName.empty() ? vcardField(row.vcardString, "FN") : row.vcardName;
        const std::string number = vcardField(row.vcardString, "TEL");
        attachment->content = JsonText().add("contactName", name).add("contactNumber", number).text();
        attachment->fileName = name;
        break;
    }
    case TypeLocation: {
        attachment->fileType = DEVDATA_FILE_LOCATION;
        const std::string where = coordinates(row.latitude, row.longitude);
        attachment->content = JsonText().add("text", row.title.empty() ? where : row.title + "\n" + where).text();
        break;
    }
    case TypeLink:
        attachment->fileType = DEVDATA_FILE_LINK;
        attachment->content = row.mediaUrl.empty() ? firstAddressIn(row.text) : row.mediaUrl;
        attachment->fileName = row.title.empty() ? attachment->content : row.title;
        break;
    case TypeCall:
    case TypeGroupCall:
        attachment->fileType = DEVDATA_FILE_VOICE_CALL;
        break;
    default:
        if (attachment->relativePath.empty())
            return nullptr;
        switch (MediaTypeProbe::probe(attachment->localPath)) {
        case DEVDATA_MEDIA_AUDIO: attachment->fileType = DEVDATA_FILE_AUDIO; break;
        case DEVDATA_MEDIA_VIDEO: attachment->fileType = DEVDATA_FILE_VIDEO; break;
        case DEVDATA_MEDIA_IMAGE: attachment->fileType = DEVDATA_FILE_IMAGE; break;
        default: attachment->fileType = DEVDATA_FILE_OTHER; break;
        }
        break;
    }
    return attachment;
}

void WhatsAppReader::addFileOf(const devdata_chat_attachment& attachment, const MessageRow& row,
                               devdata_chat_data& data)
{
    devdata_chat_file file;
    file.fileType = attachment.fileType;
    file.fileName = attachment.fileName;
    switch (attachment.fileType) {
    case DEVDATA_FILE_CONTACT:
        file.content = vcardField(row.vcardString, "TEL");
        break;
    case DEVDATA_FILE_LINK:
        file.content = attachment.content;
        file.relativePath = attachment.thumbnailRelativePath;
        file.localPath = attachment.thumbnailLocalPath;
        break;
    case DEVDATA_FILE_AUDIO:
    case DEVDATA_FILE_VIDEO:
    case DEVDATA_FILE_IMAGE:
    case DEVDATA_FILE_STICKER:
    case DEVDATA_FILE_DOCUMENT:
    case DEVDATA_FILE_OTHER:
        // A file forwarded into several chats is listed once.
        if (attachment.relativePath.empty() || !m_listedFiles.insert(attachment.relativePath).second)
            return;
        file.relativePath = attachment.relativePath;
        file.localPath = attachment.localPath;
        break;
    default:
        return;
    }
    data.files.push_back(std::move(file));
}

bool WhatsAppReader::read(const AppDomainFiles& files, devdata_chat_data& data, const std::atomic<bool>& stop)
{
    if (!openDatabase(files))
        return false;
    readNames();
    readAvatars(files);
    return readChats(data) && readMessages(files, data, stop);
}

} // namespace ravel
