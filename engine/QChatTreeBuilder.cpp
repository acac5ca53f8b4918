#include "QChatTreeBuilder.h"

#include "QFileUtil.h"
#include "QMessageDateText.h"
#include "QResultPathFilter.h"
#include "QWhatsappMessageNode.h"

#include "QRecordText.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace {
constexpr char kPhoneJidSuffix[] = "@s.whatsapp.net";
// Longer than any phone number: such an id is not one.
constexpr std::size_t kMostNumberDigits = 32;
} // namespace

QChatTreeBuilder::QChatTreeBuilder(QResultPathFilter& paths, bool quickMode, bool datesWithSeconds,
                                   unsigned long long category, unsigned long long filterBit,
                                   std::function<bool()> stopped)
    : m_paths(paths)
    , m_attachments(paths, quickMode)
    , m_dates(datesWithSeconds)
    , m_category(category)
    , m_filterBit(filterBit)
    , m_stopped(std::move(stopped))
{
}

void QChatTreeBuilder::setCategories(QWhatsappMessageNode* node) const
{
    node->setDataCategory(m_category);
    node->setFilterCategory(m_filterBit);
}

struct QChatTreeBuilder::Tally
{
    std::unordered_set<std::string> senders;
    long long earliest = 0;
    long long latest = 0;
};

QWhatsappMessageNode* QChatTreeBuilder::parserSessionData(const Chat* chat,
                                                          std::vector<QWhatsappMessageNode*>* starred)
{
    QWhatsappMessageNode* session = createSessionNode(chat);
    if (!session)
        return nullptr;
    setCategories(session);
    uint32_t count = 0;
    devdata_chat_get_message_count(chat, &count);
    Tally tally;
    addMessages(*session, *session, chat, 0, count, starred, tally, Keep::Every);
    takeTally(session, *session, chat, tally);
    session->fitChildLists();
    return session;
}

QWhatsappMessageNode* QChatTreeBuilder::parserSessionOutline(const Chat* chat,
                                                             std::vector<QWhatsappMessageNode*>* starred, int* rows)
{
    QWhatsappMessageNode* session = createSessionNode(chat);
    if (!session)
        return nullptr;
    setCategories(session);
    uint32_t count = 0;
    devdata_chat_get_message_count(chat, &count);
    Tally tally;
    QWhatsappMessageNode days{std::string()};
    const int added = addMessages(days, *session, chat, 0, count, starred, tally, Keep::LastOfDay);
    takeTally(session, days, chat, tally);
    while (days.getChildrenCount() > 0)
        QFileUtil::releaseAllItem(days.getChildren(static_cast<unsigned int>(days.getChildrenCount() - 1)));
    if (rows)
        *rows = added;
    return session;
}

QWhatsappMessageNode* QChatTreeBuilder::parserMessages(const Chat* chat, uint32_t first, uint32_t end)
{
    auto* stretch = new QWhatsappMessageNode(std::string());
    std::vector<QWhatsappMessageNode*> copies;
    Tally tally;
    addMessages(*stretch, *stretch, chat, first, end, &copies, tally, Keep::Every);
    for (QWhatsappMessageNode* copy : copies)
        QFileUtil::releaseAllItem(copy);
    return stretch;
}

int QChatTreeBuilder::addMessages(QWhatsappMessageNode& days, const QWhatsappMessageNode& session, const Chat* chat,
                                  uint32_t first, uint32_t end, std::vector<QWhatsappMessageNode*>* starred,
                                  Tally& tally, Keep keep)
{
    const std::string you = QRecordText::kYou;
    int added = 0;
    for (uint32_t i = first; i < end; ++i) {
        if (m_stopped())
            break;
        ChatMessage* message = nullptr;
        if (!devdata_chat_get_message_index_at(chat, i, &message) || !message)
            continue;
        QWhatsappMessageNode* node = createMessageNode(message);
        if (!node)
            continue;
        setCategories(node);
        const std::string day = node->getMSGDate();
        const long long value = node->getMsgDateValue();
        const double sortValue = node->getSortValue();

        std::string sender = node->getContactName();
        if (!sender.empty())
            tally.senders.insert(std::move(sender));
        if (node->getIsSelfSeed())
            tally.senders.insert(you);
        if (!(value <= 0 && node->getIsAbnormal())) {
            tally.earliest = tally.earliest == 0 ? value : std::min(tally.earliest, value);
            tally.latest = std::max(tally.latest, value);
        }

        auto* dayNode = static_cast<QWhatsappMessageNode*>(days.getDataNode(day));
        const bool newDay = !dayNode;
        if (newDay) {
            dayNode = createMessageDateNode(day, m_dates.startOfDay(value), sortValue);
            setCategories(dayNode);
        }

        ChatAttachment* attachment = nullptr;
        QWhatsappMessageNode* attachmentNode = devdata_message_get_attachment(message, &attachment) && attachment
            ? m_attachments.createAttachmentMessageNode(attachment, node)
            : nullptr;
        if (attachmentNode) {
            setCategories(attachmentNode);
            if (!node->getMessage().empty())
                attachmentNode->setMessage(node->getMessage());
            dayNode->addChildrenSort(attachmentNode, true);
            delete node;
            ++added;
        } else if (attachment && node->getMessage().empty()) {
            delete node;
        } else {
            dayNode->addChildrenSort(node, true);
            ++added;
            if (starred && node->getIsStarred()) {
                QWhatsappMessageNode* copy = createStarredMessageNode(node, &session);
                setCategories(copy);
                node->setIsStarred(false);
                starred->push_back(copy);
            }
        }
        // The day's last row is all a chat's summary reads.
        while (keep == Keep::LastOfDay && dayNode->getChildrenCount() > 1)
            QFileUtil::releaseAllItem(dayNode->getChildren(0));

        if (newDay) {
            days.addChildrenSort(dayNode, true);
            days.setDataNode(day, dayNode);
        }
    }
    return added;
}

void QChatTreeBuilder::takeTally(QWhatsappMessageNode* session, const QTreeNode& days, const Chat* chat,
                                 const Tally& tally)
{
    takeSummaryOfLastMessage(session, days, numberOf(chat, *session));
    QStringList contacts;
    for (const std::string& sender : tally.senders)
        contacts << QString::fromStdString(sender);
    session->setContactList(contacts);
    session->setMsgMinDate(tally.earliest);
    session->setMsgMaxDate(tally.latest);
}

std::string QChatTreeBuilder::numberOf(const Chat* chat, const QWhatsappMessageNode& node)
{
    // A one-to-one chat's id is the other side's phone number at the chat
    // server; any other chat is known by its name only.
    const char* id = nullptr;
    if (node.getIsBroadcast() || !devdata_chat_get_id(chat, &id) || !id)
        return node.getMessageName();
    const std::string jid(id);
    const std::size_t suffix = sizeof(kPhoneJidSuffix) - 1;
    if (jid.size() <= suffix || jid.size() - suffix > kMostNumberDigits
        || jid.compare(jid.size() - suffix, suffix, kPhoneJidSuffix) != 0)
        return node.getMessageName();
    const std::string digits = jid.substr(0, jid.size() - suffix);
    const bool phone =
        std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    return phone ? digits : node.getMessageName();
}

void QChatTreeBuilder::takeSummaryOfLastMessage(QWhatsappMessageNode* chat, const QTreeNode& days,
                                                const std::string& number)
{
    const int count = days.getChildrenCount();
    QTreeNode* lastDay = count > 0 ? days.getChildren(static_cast<unsigned int>(count - 1)) : nullptr;
    const int messages = lastDay ? lastDay->getChildrenCount() : 0;
    auto* last = messages > 0 ? static_cast<QWhatsappMessageNode*>(lastDay->getChildren(messages - 1)) : nullptr;
    if (!last)
        return;
    chat->setNumber(number);
    chat->setMessage(last->getMessage());
    chat->setMSGDate(last->getMSGDate());
    chat->setMSGTime(last->getMSGTime());
    chat->setIsDeleted(last->isDeleted());
    chat->setSortValue(last->getSortValue());
    chat->setMsgDateValue(last->getMsgDateValue());
}

QWhatsappMessageNode* QChatTreeBuilder::createSessionNode(const Chat* chat)
{
    const char* id = nullptr;
    const char* name = nullptr;
    const char* avatar = nullptr;
    bool hidden = false;
    bool deleted = false;
    bool group = false;
    if (!chat || !devdata_chat_get_id(chat, &id) || !devdata_chat_get_is_hidden(chat, &hidden)
        || !devdata_chat_get_is_deleted(chat, &deleted) || !devdata_chat_get_is_group(chat, &group)
        || !devdata_chat_get_name(chat, &name) || !devdata_chat_get_avatar_tumbnail(chat, &avatar) || !name)
        return nullptr;
    auto* node = new QWhatsappMessageNode(std::string());
    node->setMessageName(name);
    node->setIsBroadcast(group);
    node->setIsDeleted(deleted);
    const std::string picture = m_paths.filter(avatar);
    node->setHeadImageThumbnail(picture);
    node->setHeadImageSource(picture);
    return node;
}

QWhatsappMessageNode* QChatTreeBuilder::createMessageNode(const ChatMessage* message)
{
    bool abnormal = false;
    bool fromMe = false;
    bool starred = false;
    const char* id = nullptr;
    const char* contactName = nullptr;
    const char* text = nullptr;
    const char* date = nullptr;
    const char* avatar = nullptr;
    double realDate = 0;
    if (!devdata_message_get_is_abnormal(message, &abnormal) || !devdata_message_get_id(message, &id)
        || !devdata_message_get_contact_name(message, &contactName) || !devdata_message_get_text(message, &text)
        || !devdata_message_get_is_from_me(message, &fromMe) || !devdata_message_get_is_starred(message, &starred)
        || !devdata_message_get_string_date(message, &date) || !devdata_message_get_real_date(message, &realDate))
        return nullptr;
    const QMessageDateText when = m_dates.read(date);
    if (!devdata_message_get_avatar_thumbnail(message, &avatar) || !contactName || !text)
        return nullptr;

    // A backup holds hundreds of thousands of messages: a field at its default
    // is not stored, since a missing key reads as the default. The text goes in
    // first: set after the small values, it moved each block and left holes
    // among the trees that other allocations did not fill (200 MB at 0.5 GB).
    auto* node = new QWhatsappMessageNode(text);
    node->setMSGDate(when.day);
    node->setMSGTime(when.time);
    if (fromMe)
        node->setIsSelfSeed(true);
    node->setIsFile(true);
    node->setSortValue(realDate);
    if (*contactName)
        node->setContactName(contactName);
    if (starred)
        node->setIsStarred(true);
    node->setMsgDateValue(when.value);
    const std::string picture = m_paths.filter(avatar);
    node->setHeadImageThumbnail(picture);
    node->setHeadImageSource(picture);
    if (abnormal)
        node->setIsAbnormal(true);
    return node;
}

QWhatsappMessageNode* QChatTreeBuilder::createMessageDateNode(const std::string& day, long long start,
                                                              double sortValue)
{
    // A day's row shows its date, not a text.
    auto* node = new QWhatsappMessageNode(std::string());
    node->setSortValue(sortValue);
    node->setMSGDate(day);
    node->setMsgDateValue(start);
    return node;
}

QWhatsappMessageNode* QChatTreeBuilder::createStarredMessageNode(const QWhatsappMessageNode* message,
                                                                 const QWhatsappMessageNode* chat)
{
    if (!message || !message->getIsStarred())
        return nullptr;
    auto* wrapper = new QWhatsappMessageNode(QRecordText::kStarredMessages);
    wrapper->setIsStarred(true);
    wrapper->setMsgDateValue(message->getMsgDateValue());
    wrapper->setIsSelfSeed(message->getIsSelfSeed());

    auto* copy = new QWhatsappMessageNode(message->getItemName());
    copy->setMSGDate(message->getMSGDate());
    copy->setMSGTime(message->getMSGTime());
    copy->setIsSelfSeed(message->getIsSelfSeed());
    copy->setIsFile(message->isFile());
    copy->setIsFileMsg(message->getIsFileMsg());
    copy->setSortValue(message->getSortValue());
    copy->setContactName(message->getContactName());
    copy->setMsgDateValue(message->getMsgDateValue());
    copy->setHeadImageSource(message->getHeadImageSource());
    copy->setHeadImageThumbnail(message->getHeadImageThumbnail());
    copy->setFileSize(message->getFileSize());
    copy->setFileDataType(message->getFileDataType());
    copy->setAttachmentType(message->getAttachmentType());
    copy->setFilterCategory(message->getFilterCategory());
    if (chat) {
        const std::string chatName = chat->getMessageName();
        if (message->getIsSelfSeed())
            copy->setContactName(QRecordText::youTo(chatName));
        else if (chat->getIsBroadcast())
            copy->setContactName(QRecordText::fromTo(message->getContactName(), chatName));
        else
            copy->setContactName(QRecordText::toYou(chatName));
    }
    wrapper->addChildren(copy);
    return wrapper;
}
