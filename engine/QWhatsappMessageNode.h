#pragma once

#include "QMessageNode.h"

#include <QStringList>

// The chat and message node of every chat app: a message node with the chat's
// senders, its group flag and the span of its message dates.
class QWhatsappMessageNode : public QMessageNode
{
public:
    static constexpr const char* kBroadcastKey = "MSG_IS_BROADCAST";
    static constexpr const char* kContactNameKey = "MSG_CONTACT_NAME";
    static constexpr const char* kMinDateKey = "MSG_MIN_DATE";
    static constexpr const char* kMaxDateKey = "MSG_MAX_DATE";

    explicit QWhatsappMessageNode(std::string itemName);
    ~QWhatsappMessageNode() override;

    void setContactList(const QStringList& contacts);
    void getContactList(QStringList& contacts) const;
    // The parser stores a chat's group flag here.
    void setIsBroadcast(bool broadcast);
    bool getIsBroadcast() const;
    void setContactName(const std::string& name);
    std::string getContactName() const;
    // Milliseconds since 1970 of the chat's earliest and latest message.
    void setMsgMinDate(long long value);
    long long getMsgMinDate() const;
    void setMsgMaxDate(long long value);
    long long getMsgMaxDate() const;
    // Widens the earliest and latest dates to date; an earliest of 0 is none
    // yet, which the next date replaces.
    void takeInDate(long long date);
};
