#pragma once

// Reads Kik chats from kik.sqlite of the app's shared group domain, kept in
// the account's folder "cores/private/<account>/". An attachment's ZCONTENT is
// its bare content id, which names the cached file under
// "content_manager/data_cache/" there; "attachments/" holds property lists of
// the content's metadata (its file name and a small picture), never the file.
// The database does not tell pictures from videos, so the file-type callback
// does. Columns and tables that an app version lacks are read as empty.

#include "ChatAppReader.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ravel {

class AppDomainFiles;

class KikReader : public ChatAppReader
{
public:
    bool read(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop) override;

    struct MessageRow;

private:
    struct User
    {
        std::string name;
        std::string id;
        bool group = false;
    };

    bool readUsers();
    bool readChats(devdata_chat_data& data);
    // The chat of each message and the tables that tell it, as the end of a query.
    std::string messagesWithChats() const;
    MessageKeys messageKeys() const override;
    bool readMessages(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop) override;
    void addMessage(const MessageRow& row, const AppDomainFiles& files, devdata_chat& chat, devdata_chat_data& data);
    std::unique_ptr<MadeAttachment> attachmentOf(const MessageRow& row, const AppDomainFiles& files);

    // What the files beside the database tell of a content: its kind (the
    // cached file's) and the name its metadata file gives ("" for none).
    struct ContentFacts
    {
        int fileType = DEVDATA_FILE_OTHER;
        std::string name;
    };
    // Read from the files at the first read only: a chat read again names
    // its attachments as the first read did, whatever became of the files.
    const ContentFacts& factsOf(const std::string& content, const MadeAttachment& attachment,
                                const AppDomainFiles& files);

    std::string m_account;  // the account's folder
    // The table filing messages under chats, then its chat's and message's columns.
    std::vector<std::string> m_link;
    std::unordered_map<std::int64_t, User> m_users;
    std::unordered_map<std::string, ContentFacts> m_contentFacts;
};

} // namespace ravel
