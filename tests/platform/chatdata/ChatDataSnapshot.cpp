/*
 * Copies everything a devdata_ parse hands out into plain Snapshot values, so tests can compare
 * two parses with ==. parse creates a parser and starts it with collect as the callback and a
 * local snapshot as its context. For each result, collect calls take, which walks the chats
 * through takeChat, their messages through takeMessage, and then the files. Each result is
 * released once it has been copied. Because the snapshot lives on parse's stack, this relies on
 * every callback arriving before devdata_parser_start_parse_data returns. The lookups search
 * results by category, and relativeTo strips a folder prefix from local paths.
 */
#include "ChatDataSnapshot.h"

#include <algorithm>
#include <tuple>

namespace {

// Reads one string through a getter shaped getter(object, &out). A failed call or a null value
// becomes "<failed>", so a missing value still compares and prints. The two template types let a
// non-const handle go to a getter that takes a const pointer.
template <typename Object, typename Handle>
std::string text(bool (*getter)(const Object*, const char**), Handle* object)
{
    const char* value = nullptr;
    return getter(object, &value) && value ? value : "<failed>";
}

// context must be the ChatDataSnapshot handed to devdata_parser_start_parse_data in parse.
void collect(parse_result result, void* context)
{
    auto* snapshot = static_cast<ChatDataSnapshot*>(context);
    // A result of category 0 carries no data and marks the end of the parse.
    if (result.category == 0)
        snapshot->finished = true;
    else
        snapshot->results.push_back(ChatDataSnapshot::take(result.data, result.category));
    // Released only after take has copied every string into std::string, so no pointer into the
    // result outlives this call.
    devdata_parser_release_parse_result(result);
}

// This is a plain prefix test, not a path-aware one. For path "/tmp/x/Media/a.jpg" and folder
// "/tmp/x" it gives "/Media/a.jpg", keeping the leading slash. Paths that do not start with
// folder, such as "<failed>", come back unchanged.
std::string stripped(const std::string& path, const std::string& folder)
{
    return path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : path;
}

} // namespace

SnapshotChat ChatDataSnapshot::takeChat(Chat* chat)
{
    SnapshotChat s;
    s.id = text(devdata_chat_get_id, chat);
    s.name = text(devdata_chat_get_name, chat);
    s.avatar = text(devdata_chat_get_avatar_tumbnail, chat);
    // The flag getters' results are ignored, so a failed call leaves the default false in place.
    devdata_chat_get_is_hidden(chat, &s.hidden);
    devdata_chat_get_is_deleted(chat, &s.deleted);
    devdata_chat_get_is_group(chat, &s.group);
    uint32_t messageCount = 0;
    devdata_chat_get_message_count(chat, &messageCount);
    // A message whose index lookup fails is skipped, so messages can be shorter than messageCount.
    // If the count call fails, messageCount stays 0 and no message is read.
    for (uint32_t m = 0; m < messageCount; ++m) {
        ChatMessage* message = nullptr;
        if (devdata_chat_get_message_index_at(chat, m, &message))
            s.messages.push_back(takeMessage(message));
    }
    return s;
}

SnapshotMessage ChatDataSnapshot::takeMessage(const ChatMessage* message)
{
    SnapshotMessage sm;
    sm.id = text(devdata_message_get_id, message);
    sm.contactName = text(devdata_message_get_contact_name, message);
    sm.text = text(devdata_message_get_text, message);
    sm.date = text(devdata_message_get_string_date, message);
    sm.avatar = text(devdata_message_get_avatar_thumbnail, message);
    // realDate stays 0 when the call fails, and the three flags stay false.
    devdata_message_get_real_date(message, &sm.realDate);
    devdata_message_get_is_from_me(message, &sm.fromMe);
    devdata_message_get_is_starred(message, &sm.starred);
    devdata_message_get_is_abnormal(message, &sm.abnormal);
    ChatAttachment* attachment = nullptr;
    // The attachment's fields are read only when the getter succeeds. Otherwise they keep their
    // defaults (type -1, empty strings), so two messages without attachments compare equal.
    sm.hasAttachment = devdata_message_get_attachment(message, &attachment);
    if (sm.hasAttachment) {
        SnapshotAttachment& a = sm.attachment;
        devdata_attachment_get_file_type(attachment, &a.type);
        a.fileName = text(devdata_attachment_get_file_name, attachment);
        a.relativePath = text(devdata_attachment_get_file_relative_path, attachment);
        a.localPath = text(devdata_attachment_get_file_local_path, attachment);
        a.thumbnailRelativePath = text(devdata_attachment_get_thumbnail_relative_path, attachment);
        a.thumbnailLocalPath = text(devdata_attachment_get_thumbnail_local_path, attachment);
        a.content = text(devdata_attachment_get_content, attachment);
    }
    return sm;
}

SnapshotResult ChatDataSnapshot::take(const ChatData* data, devdata_data_category_t category)
{
    SnapshotResult result;
    result.category = category;
    // statusMessages is filled here, but operator== on SnapshotResult does not compare it.
    devdata_chat_data_get_status_message_count(data, &result.statusMessages);
    uint32_t chatCount = 0;
    devdata_chat_data_get_chat_count(data, &chatCount);
    for (uint32_t c = 0; c < chatCount; ++c) {
        Chat* chat = nullptr;
        // Chats and files whose index lookup fails are left out, not recorded as empty entries.
        if (!devdata_chat_data_get_chat_index_at(data, c, &chat))
            continue;
        result.chats.push_back(takeChat(chat));
    }
    uint32_t fileCount = 0;
    devdata_chat_data_get_file_count(data, &fileCount);
    for (uint32_t f = 0; f < fileCount; ++f) {
        ChatFile* file = nullptr;
        if (!devdata_chat_data_get_file_index_at(data, f, &file))
            continue;
        SnapshotFile sf;
        devdata_chat_file_get_file_type(file, &sf.type);
        sf.fileName = text(devdata_chat_file_get_file_name, file);
        sf.relativePath = text(devdata_chat_file_get_file_relative_path, file);
        sf.localPath = text(devdata_chat_file_get_file_local_path, file);
        sf.content = text(devdata_chat_file_get_content, file);
        result.files.push_back(sf);
    }
    return result;
}

ChatDataSnapshot ChatDataSnapshot::parse(const std::string& backupFolder, devdata_data_category_t mask,
                                         bool chatsInOrder)
{
    ChatDataSnapshot snapshot;
    devdata_parser_t* parser = devdata_parser_new(1);
    devdata_parser_set_chats_in_their_order(parser, chatsInOrder);
    // started is whatever the start call returns. mask picks the categories, and a result arrives
    // through collect for each category the parse reads.
    snapshot.started = devdata_parser_start_parse_data(parser, backupFolder.c_str(), mask, 0, &collect, &snapshot);
    // The two category masks are read after the parse and before release, while the parser still
    // exists.
    devdata_parser_get_unreadable_categories(parser, &snapshot.unreadable);
    devdata_parser_get_unknown_version_categories(parser, &snapshot.unknownVersion);
    devdata_parser_release(parser);
    return snapshot;
}

// Returns the first result of category, or null when none arrived. The pointer is valid only while
// results is not changed.
const SnapshotResult* ChatDataSnapshot::result(devdata_data_category_t category) const
{
    for (const SnapshotResult& r : results) {
        if (r.category == category)
            return &r;
    }
    return nullptr;
}

// Exact name match, first hit wins, so a second chat with the same name cannot be reached here.
const SnapshotChat* ChatDataSnapshot::chat(devdata_data_category_t category, const std::string& name) const
{
    const SnapshotResult* r = result(category);
    if (!r)
        return nullptr;
    for (const SnapshotChat& c : r->chats) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

std::vector<std::string> ChatDataSnapshot::chatNames(devdata_data_category_t category) const
{
    std::vector<std::string> names;
    if (const SnapshotResult* r = result(category)) {
        for (const SnapshotChat& c : r->chats)
            names.push_back(c.name);
    }
    // Sorted so that checks do not depend on the order in which the parser handed out chats. The
    // list is empty when the category has no result.
    std::sort(names.begin(), names.end());
    return names;
}

ChatDataSnapshot ChatDataSnapshot::relativeTo(const std::string& folder) const
{
    // Works on a copy. Only local paths and avatars are stripped, while relative paths are kept as
    // the parser gave them.
    ChatDataSnapshot copy = *this;
    for (SnapshotResult& r : copy.results) {
        for (SnapshotChat& c : r.chats) {
            c.avatar = stripped(c.avatar, folder);
            for (SnapshotMessage& m : c.messages) {
                m.avatar = stripped(m.avatar, folder);
                // Messages without an attachment have empty paths here, which stripped leaves
                // empty.
                m.attachment.localPath = stripped(m.attachment.localPath, folder);
                m.attachment.thumbnailLocalPath = stripped(m.attachment.thumbnailLocalPath, folder);
            }
        }
        for (SnapshotFile& f : r.files)
            f.localPath = stripped(f.localPath, folder);
    }
    return copy;
}

bool operator==(const SnapshotAttachment& a, const SnapshotAttachment& b)
{
    // std::tie builds tuples of references, so the == compares every field in turn and stops at
    // the first difference.
    return std::tie(a.type, a.fileName, a.relativePath, a.localPath, a.thumbnailRelativePath, a.thumbnailLocalPath,
                    a.content)
        == std::tie(b.type, b.fileName, b.relativePath, b.localPath, b.thumbnailRelativePath, b.thumbnailLocalPath,
                    b.content);
}

bool operator==(const SnapshotMessage& a, const SnapshotMessage& b)
{
    // The attachment is compared after the scalar fields, through its own operator==.
    return std::tie(a.id, a.contactName, a.text, a.date, a.avatar, a.realDate, a.fromMe, a.starred, a.abnormal,
                    a.hasAttachment)
        == std::tie(b.id, b.contactName, b.text, b.date, b.avatar, b.realDate, b.fromMe, b.starred, b.abnormal,
                    b.hasAttachment)
        && a.attachment == b.attachment;
}

bool operator==(const SnapshotChat& a, const SnapshotChat& b)
{
    // messages is compared as a vector, so order matters: the same messages in another order are
    // unequal.
    return std::tie(a.id, a.name, a.avatar, a.hidden, a.deleted, a.group, a.messages)
        == std::tie(b.id, b.name, b.avatar, b.hidden, b.deleted, b.group, b.messages);
}

bool operator==(const SnapshotFile& a, const SnapshotFile& b)
{
    return std::tie(a.type, a.fileName, a.relativePath, a.localPath, a.content)
        == std::tie(b.type, b.fileName, b.relativePath, b.localPath, b.content);
}

bool operator==(const SnapshotResult& a, const SnapshotResult& b)
{
    // Only category, chats and files are compared, so two results that differ only in
    // statusMessages compare equal.
    return std::tie(a.category, a.chats, a.files) == std::tie(b.category, b.chats, b.files);
}
