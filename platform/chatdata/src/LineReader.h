#pragma once

// Reads LINE chats from Line.sqlite of the app's group domain, kept in the
// account's folder "Library/Application Support/PrivateStore/P_<account>/".
// Group names come from UnifiedGroup.sqlite beside it (table ZGROUP of
// Line.sqlite in older versions); media lie under "Message Attachments/<chat>/"
// of the app's own domain, named after the message, and their thumbnails under
// "Message Thumbnails/<chat>/" of the group domain. A row with neither sender
// nor id is a line of the app, one without sender but with an id the owner's.
// Columns and tables that an app version lacks are read as empty.

#include "ChatAppReader.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace ravel {

class AppDomainFiles;

class LineReader : public ChatAppReader
{
public:
    bool read(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop) override;

    struct MessageRow;

private:
    bool readUsers();
    bool readGroupNames(const ChatAppFiles& files);
    // False with groupDatabase's errorText() when it cannot be opened, or is absent.
    bool openGroupDatabase(const ChatAppFiles& files, AppDatabase& groupDatabase) const;
    bool readMemberNamesByChat(std::unordered_map<std::int64_t, std::string>& names);
    bool readChats(devdata_chat_data& data);
    void indexAttachments(const AppDomainFiles& media);
    MessageKeys messageKeys() const override;
    bool readMessages(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop) override;
    void makeMessage(const MessageRow& row, const ChatAppFiles& files, devdata_chat& chat,
                     FinishedMessage& finished) const;
    class Metadata;
    std::unique_ptr<MadeAttachment> attachmentOf(const MessageRow& row, const Metadata& metadata,
                                                          const ChatAppFiles& files, const devdata_chat& chat) const;
    void locateFile(MadeAttachment& attachment, const MessageRow& row, const ChatAppFiles& files,
                    const devdata_chat& chat) const;

    std::string m_account;  // the account's folder in both domains
    std::unordered_map<std::int64_t, std::string> m_userNames;
    std::unordered_map<std::string, std::string> m_namesByUserId;
    std::unordered_map<std::string, std::string> m_groupNames;
    std::unordered_map<std::string, std::string> m_attachments;  // "<chat>/<message id>" -> relative path
};

} // namespace ravel
