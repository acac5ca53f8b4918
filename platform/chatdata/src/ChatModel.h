#pragma once

// The parsed chat data behind the opaque handles of ravel_chat_data.h. One
// devdata_chat_data owns everything of one parse result; texts handed out
// point into it and live until the result is released.

#include "ChatFiles.h"
#include "ChatTextBlocks.h"
#include "LentChats.h"
#include "ravel_chat_data.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace ravel {
class ChatRereader;
}

// An attachment its chat keeps: its texts in the chat's blocks, as itself.
struct devdata_chat_attachment
{
    int fileType = DEVDATA_FILE_NONE;
    const char* fileName = "";
    const char* relativePath = "";
    const char* localPath = "";
    const char* thumbnailRelativePath = "";
    const char* thumbnailLocalPath = "";
    const char* content = "";
};

namespace ravel {

// An attachment as a reader makes it.
struct MadeAttachment
{
    int fileType = DEVDATA_FILE_NONE;
    std::string fileName;
    std::string relativePath;
    std::string localPath;
    std::string thumbnailRelativePath;
    std::string thumbnailLocalPath;
    std::string content;
};

// What a message is besides its texts and attachment, the same as a reader
// makes it and as its chat keeps it.
struct MessageFacts
{
    double realDate = 0;
    char stringDate[20] = {};  // "MM-dd-yyyy hh:mm", with ":ss" for apps that keep seconds
    bool fromMe = false;
    bool starred = false;
    bool abnormal = false;
};

// A message as a reader makes it: its texts its own until its chat keeps it.
struct MadeMessage : MessageFacts
{
    std::string id;
    std::string text;
    std::unique_ptr<MadeAttachment> attachment;
};

} // namespace ravel

// A message its chat keeps: its texts and attachment in the chat's blocks
// (devdata_chat::texts).
struct devdata_chat_message : ravel::MessageFacts
{
    const char* id = "";
    const char* text = "";
    devdata_chat_attachment* attachment = nullptr;
    const std::string* contactName = nullptr;  // shared, owned by the chat data
    const std::string* avatar = nullptr;       // shared, owned by the chat data
};

struct devdata_chat
{
    std::string id;
    std::string name;
    std::string avatar;
    bool hidden = false;
    bool deleted = false;
    bool group = false;
    std::vector<devdata_chat_message> messages;
    // Where its messages' texts and attachments are kept: freed with them.
    ravel::ChatTextBlocks texts;
    // All its messages are read: none is added any more.
    bool messagesRead = false;
    // Where the chat was lent while its result is read, until its messages are released.
    ravel::LentChats* lentTo = nullptr;
    // Its result, once handed out: where its messages are read again.
    devdata_chat_data* result = nullptr;
    // Its last read again failed because the temporary folder's disk was full.
    bool readFoundDiskFull = false;
    // A stretch made of records: the result whose names its messages share.
    devdata_chat_data* namesOf = nullptr;

    // A chat of its own with this one's fields and no messages: a stretch of it.
    std::unique_ptr<devdata_chat> stretch() const
    {
        auto made = std::make_unique<devdata_chat>();
        made->id = id;
        made->name = name;
        made->avatar = avatar;
        made->hidden = hidden;
        made->deleted = deleted;
        made->group = group;
        made->messagesRead = true;
        return made;
    }
    // Its messages and their texts let go, room and all.
    void releaseMessages()
    {
        std::vector<devdata_chat_message>().swap(messages);
        texts.clear();
    }
    // Keeps a copy of message, its texts and attachment in the blocks, its
    // names shared by the chat data.
    void keep(const ravel::MadeMessage& message, const std::string* sender, const std::string* avatarOf)
    {
        devdata_chat_message kept;
        static_cast<ravel::MessageFacts&>(kept) = message;
        kept.id = texts.keep(message.id);
        kept.text = texts.keep(message.text);
        if (const ravel::MadeAttachment* made = message.attachment.get()) {
            devdata_chat_attachment* attachment = texts.make<devdata_chat_attachment>();
            attachment->fileType = made->fileType;
            attachment->fileName = texts.keep(made->fileName);
            attachment->relativePath = texts.keep(made->relativePath);
            attachment->localPath = texts.keep(made->localPath);
            attachment->thumbnailRelativePath = texts.keep(made->thumbnailRelativePath);
            attachment->thumbnailLocalPath = texts.keep(made->thumbnailLocalPath);
            attachment->content = texts.keep(made->content);
            kept.attachment = attachment;
        }
        kept.contactName = sender;
        kept.avatar = avatarOf;
        messages.push_back(kept);
    }
    // Its messages and their texts traded for other's.
    void swapMessages(devdata_chat& other) noexcept
    {
        messages.swap(other.messages);
        texts.swap(other.texts);
    }
};

struct devdata_chat_data
{
    devdata_chat_data() = default;
    devdata_chat_data(const devdata_chat_data&) = delete;
    devdata_chat_data& operator=(const devdata_chat_data&) = delete;
    // The chats lent out are still being read elsewhere.
    ~devdata_chat_data() { lent.waitForAll(); }

    std::vector<std::unique_ptr<devdata_chat>> chats;
    // Grows without moving what it holds nor keeping room for twice as many:
    // tens of thousands of files are listed while the chats' trees are built.
    ravel::ChatFiles files;
    // The messages of the app's status updates, which no chat holds: left out.
    std::uint32_t statusMessages = 0;

    // Names and picture paths repeat on every message of a chat: kept once.
    // Chats read again on several connections at once share them.
    const std::string* shared(const std::string& text)
    {
        const std::lock_guard<std::mutex> lock(m_sharedMutex);
        return &*m_shared.insert(text).first;
    }

    ravel::LentChats lent;
    // What reads a chat's messages again (ChatRereader), kept as long as the result.
    std::shared_ptr<ravel::ChatRereader> rereader;

private:
    std::mutex m_sharedMutex;
    std::unordered_set<std::string> m_shared;
};
