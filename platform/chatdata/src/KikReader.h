#pragma once

// Reads Kik chats from kik.sqlite of the app's shared group domain, kept in
// the account's folder "cores/private/<account>/". An attachment's ZCONTENT is
// its bare content id, which names the cached file under
// "content_manager/data_cache/" there; "attachments/" holds property lists of
// the content's metadata (its file name and a small picture), never the file.
// The database does not tell pictures from videos, so the file-type callback
// does. Columns and tables that an app version lacks are read as empty.

#include "AppDatabase.h"
#include "ChatAppReader.h"
#include "ChatIndex.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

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
    bool readMessages(const AppDomainFiles& files, devdata_chat_data& data, const ReadStop& stop);
    void addMessage(const MessageRow& row, const AppDomainFiles& files, devdata_chat& chat, devdata_chat_data& data);
    std::unique_ptr<devdata_chat_attachment> attachmentOf(const MessageRow& row, const AppDomainFiles& files) const;

    AppDatabase m_database;
    std::string m_account;  // the account's folder
    std::unordered_map<std::int64_t, User> m_users;
    ChatIndex m_chats;
};

} // namespace ravel
