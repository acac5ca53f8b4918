/*
 * Stores a message's fields as keyed values on its QBaseIOSFileNode base, with the text as the
 * item name and the file flag as the file type. It also keeps a chat's day nodes in a vector
 * sorted by name. setDataNode and getDataNode find a day through placeOf, which checks the last
 * entry first: days arrive in order, so an in-order insert costs constant time, with a binary
 * search for the rest. fitChildLists trims that vector together with the base's lists.
 */
#include "QMessageNode.h"

#include "QEngineDefine.h"

#include <algorithm>

namespace {

using Days = std::vector<std::pair<std::string, QTreeNode*>>;

// Where name is or belongs among days; a chat's days come in their order, so
// the last is asked first.
Days::const_iterator placeOf(const Days& days, const std::string& name)
{
    // Empty, or a name after the last one: appending keeps the order. For days {"a","c"} and name
    // "d", the answer is end().
    if (days.empty() || days.back().first < name)
        return days.end();
    if (days.back().first == name)
        return days.end() - 1;
    // Otherwise, the first day not less than name: either the match or the place to insert that
    // keeps the vector sorted. For {"a","c"} and "b", it points at "c".
    return std::lower_bound(days.begin(), days.end(), name,
                            [](const Days::value_type& day, const std::string& key) { return day.first < key; });
}

} // namespace

QMessageNode::QMessageNode(std::string itemName)
    : QBaseIOSFileNode(std::move(itemName), 1)
{
}

QMessageNode::~QMessageNode() = default;

void QMessageNode::setMessage(std::string text) { setItemName(std::move(text)); }
std::string QMessageNode::getMessage() const { return getItemName(); }
void QMessageNode::setIsFileMsg(bool isFile) { setIsFileType(isFile); }
bool QMessageNode::getIsFileMsg() const { return getIsFileType(); }

bool QMessageNode::namesFile() const
{
    // A link attachment is a file message whose name is not a file's name; every other file
    // message names a file.
    return getIsFileMsg() && getAttachmentType() != TK_ENGINE::AttachmentLink;
}

void QMessageNode::setMessageName(const std::string& name) { setStringValue(kMessageNameKey, name); }
std::string QMessageNode::getMessageName() const { return getStringValue(kMessageNameKey); }
void QMessageNode::setNumber(const std::string& number) { setStringValue(kNumberKey, number); }
std::string QMessageNode::getNumber() const { return getStringValue(kNumberKey); }
void QMessageNode::setIsSelfSeed(bool fromOwner) { setBoolValue(kSelfSeedKey, fromOwner); }
bool QMessageNode::getIsSelfSeed() const { return getBoolValue(kSelfSeedKey); }
void QMessageNode::setMSGDate(const std::string& day) { setStringValue(kDateKey, day); }
std::string QMessageNode::getMSGDate() const { return getStringValue(kDateKey); }
void QMessageNode::setMSGTime(const std::string& time) { setStringValue(kTimeKey, time); }
std::string QMessageNode::getMSGTime() const { return getStringValue(kTimeKey); }
void QMessageNode::setMsgDateValue(long long value) { setInt64Value(kDateValueKey, value); }
long long QMessageNode::getMsgDateValue() const { return getInt64Value(kDateValueKey); }
void QMessageNode::setIsStarred(bool starred) { setBoolValue(kStarredKey, starred); }
bool QMessageNode::getIsStarred() const { return getBoolValue(kStarredKey); }
void QMessageNode::setPushName(const std::string& name) { setSharedText(kPushNameKey, name); }
std::string QMessageNode::getPushName() const { return getStringValue(kPushNameKey); }

void QMessageNode::setAttachmentType(unsigned long long kind)
{
    // Stored in the signed 64-bit slot and cast back on read, so the value round-trips through its
    // bit pattern.
    setInt64Value(kAttachmentTypeKey, static_cast<long long>(kind));
}

unsigned long long QMessageNode::getAttachmentType() const
{
    return static_cast<unsigned long long>(getInt64Value(kAttachmentTypeKey));
}

void QMessageNode::setAttachmentName(const std::string& name) { setStringValue(kAttachmentNameKey, name); }
std::string QMessageNode::getAttachmentName() const { return getStringValue(kAttachmentNameKey); }
void QMessageNode::setAttachmentContent(const std::string& content) { setStringValue(kAttachmentContentKey, content); }
std::string QMessageNode::getAttachmentContent() const { return getStringValue(kAttachmentContentKey); }
void QMessageNode::setAttachmentIcon(const std::string& icon) { setSharedText(kAttachmentIconKey, icon); }
std::string QMessageNode::getAttachmentIcon() const { return getStringValue(kAttachmentIconKey); }
void QMessageNode::setIsAbnormal(bool abnormal) { setBoolValue(kAbnormalKey, abnormal); }
bool QMessageNode::getIsAbnormal() const { return getBoolValue(kAbnormalKey); }

void QMessageNode::setDataNode(const std::string& name, QTreeNode* node)
{
    // A name already held has its node replaced; any other name is inserted at its sorted place,
    // so days stays sorted with no duplicates.
    Days& days = m_chatParts.made().days;
    const auto at = placeOf(days, name);
    if (at != days.end() && at->first == name)
        days[static_cast<std::size_t>(at - days.begin())].second = node;
    else
        days.emplace(at, name, node);
}

QTreeNode* QMessageNode::getDataNode(const std::string& name) const
{
    const ChatParts* chat = m_chatParts.find();
    // A node that never had a day set has no parts, so every lookup gives null.
    if (!chat)
        return nullptr;
    const auto at = placeOf(chat->days, name);
    return at != chat->days.end() && at->first == name ? at->second : nullptr;
}

void QMessageNode::fitChildLists()
{
    // Trims only when parts exist, so fitting never creates them on a message that has none.
    if (m_chatParts.find())
        m_chatParts.made().days.shrink_to_fit();
    QBaseIOSFileNode::fitChildLists();
}
