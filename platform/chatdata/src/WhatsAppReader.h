#pragma once

// Reads WhatsApp and WhatsApp Business chats from ChatStorage.sqlite of the
// app's shared group domain, with media under "Message/" and profile
// pictures under "Media/Profile/". Columns and tables that an app version
// lacks are read as empty.

#include "ChatAppReader.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace ravel {

class WhatsAppReader : public ChatAppReader
{
public:
    WhatsAppReader();
    ~WhatsAppReader() override;

    bool read(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop) override;
    std::unique_ptr<ChatAppReader> twin() const override;
    // Its message query keys no chat but by its WHERE: one pass reads them all.
    bool readsThroughAgain() const override { return true; }

    struct MessageRow;

private:
    WhatsAppReader(const WhatsAppReader& other, Twin);

    struct Member
    {
        std::string jid;
        std::string name;
    };

    bool readNames();
    void readAvatars(const AppDomainFiles& files);
    bool readChats(devdata_chat_data& data);
    // Adds the messages of the status updates, left out of the chats, to data's count.
    bool countStatusMessages(devdata_chat_data& data);
    MessageKeys messageKeys() const override;
    bool readMessages(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop) override;
    // How much of a message is made: all of it, or what a search asks first
    // (its text and attachment, no sender, date or file on this computer
    // its type does not need).
    enum class Making { Whole, Sketch };
    // finished.chat stays null for a row that makes no message.
    void makeMessage(const MessageRow& row, const AppDomainFiles& files, devdata_chat& chat,
                     FinishedMessage& finished, Making making = Making::Whole) const;
    std::unique_ptr<MadeAttachment> attachmentOf(const MessageRow& row, const AppDomainFiles& files,
                                                 Making making) const;
    std::string senderOf(const MessageRow& row, const devdata_chat& chat) const;
    std::string senderJidOf(const MessageRow& row) const;
    std::string avatarOf(const std::string& jid) const;

    std::unordered_map<std::string, std::string> m_pushNames;
    std::unordered_map<std::int64_t, Member> m_members;
    std::unordered_map<std::string, std::string> m_avatars;
};

} // namespace ravel
