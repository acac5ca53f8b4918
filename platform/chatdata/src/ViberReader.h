#pragma once

// Reads Viber chats from "com.viber/database/Contacts.data" of the app's shared
// group domain; attachment files lie in the app's own domain under
// "Documents/" (Attachments, FileMessages, VoiceMessages). ZSYSTEMTYPE tells
// what a message is: a location ("customLocation"), a contact card
// ("formatted", the card in its text's JSON), a call ("systemCallLog", with
// its ZCALLTYPE), a link ("url"), rich media; only members added and the
// group's name or icon changed are service lines. Other details the app keeps
// as JSON (document names, voice lengths, links) are read through SQLite's
// JSON functions. Message dates keep their seconds. Columns and tables that an
// app version lacks are read as empty.

#include "ChatAppReader.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace ravel {

class AppDomainFiles;

class ViberReader : public ChatAppReader
{
public:
    bool read(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop) override;

    struct MessageRow;

private:
    struct Member
    {
        std::string name;
        std::string phone;
    };

    bool readMembers();
    bool readChats(devdata_chat_data& data);
    MessageKeys messageKeys() const override;
    bool readMessages(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop) override;
    static bool isServiceLine(const std::string& systemType);
    static std::string linkOf(const MessageRow& row);
    // On the thread that makes messages: reads only what read() gathered before the messages.
    void makeMessage(const MessageRow& row, const AppDomainFiles& media, devdata_chat& chat,
                     FinishedMessage& finished) const;
    std::unique_ptr<MadeAttachment> attachmentOf(const MessageRow& row, const AppDomainFiles& media) const;
    void locateFile(MadeAttachment& attachment, const std::string& name, const AppDomainFiles& media) const;

    std::unordered_map<std::int64_t, Member> m_members;
};

} // namespace ravel
