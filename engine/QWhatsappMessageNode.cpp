#include "QWhatsappMessageNode.h"

// A backup's hundreds of thousands of messages are nodes of this class: at
// most 88 bytes, a heap block of 96 where 104 took one of 112.
static_assert(sizeof(void*) != 8 || sizeof(QWhatsappMessageNode) <= 88, "a message node grew past 88 bytes");

QWhatsappMessageNode::QWhatsappMessageNode(std::string itemName)
    : QMessageNode(std::move(itemName))
{
}

QWhatsappMessageNode::~QWhatsappMessageNode() = default;

void QWhatsappMessageNode::setContactList(const QStringList& contacts)
{
    m_chatParts.set(&ChatParts::contacts, contacts);
}

void QWhatsappMessageNode::getContactList(QStringList& contacts) const
{
    contacts = m_chatParts.get(&ChatParts::contacts);
}
void QWhatsappMessageNode::setIsBroadcast(bool broadcast) { setBoolValue(kBroadcastKey, broadcast); }
bool QWhatsappMessageNode::getIsBroadcast() const { return getBoolValue(kBroadcastKey); }
// The sender's name repeats on each of their messages.
void QWhatsappMessageNode::setContactName(const std::string& name) { setSharedText(kContactNameKey, name); }
std::string QWhatsappMessageNode::getContactName() const { return getStringValue(kContactNameKey); }
void QWhatsappMessageNode::setMsgMinDate(long long value) { setInt64Value(kMinDateKey, value); }
long long QWhatsappMessageNode::getMsgMinDate() const { return getInt64Value(kMinDateKey); }
void QWhatsappMessageNode::setMsgMaxDate(long long value) { setInt64Value(kMaxDateKey, value); }
long long QWhatsappMessageNode::getMsgMaxDate() const { return getInt64Value(kMaxDateKey); }

void QWhatsappMessageNode::takeInDate(long long date)
{
    const long long earliest = getMsgMinDate();
    if (earliest == 0 || earliest > date)
        setMsgMinDate(date);
    if (getMsgMaxDate() < date)
        setMsgMaxDate(date);
}
