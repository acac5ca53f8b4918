/*
 * Builds a chat's tree from the chat-data library in three ways: whole (the chat node, its day
 * nodes, their rows and the starred copies), as an outline that counts rows, files, senders and
 * dates part by part but makes only the last row, or as bare stretches of rows. Every way reads
 * each message with readMessage and makes rows with createRow, so the outline's counts follow what
 * the whole tree would hold. An outline needs beginOutline, then outlineMessages once per part in
 * the chat's order, then finishOutline once. The stop check is asked before each message.
 */
#include "QChatTreeBuilder.h"

#include "QFileUtil.h"
#include "QMessageDateText.h"
#include "QResultPathFilter.h"
#include "QStarredCopy.h"
#include "QWhatsappMessageNode.h"

#include "QRecordText.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {
// The suffix numberOf strips from a one-to-one chat's id; what comes before it must be all digits.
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

// Gathers a chat's senders, with duplicates collapsed by the set, and the range of its messages'
// date values.
struct QChatTreeBuilder::Tally
{
    std::unordered_set<std::string> senders;
    long long earliest = 0;
    long long latest = 0;

    void take(const Message& message)
    {
        if (*message.contactName)
            senders.insert(message.contactName);
        if (message.fromMe)
            senders.insert(QRecordText::kYou);
        const long long value = message.when.value;
        // Abnormal messages with no positive date are left out. Because earliest 0 means none yet,
        // values 500 then 300 give earliest 500, then 300, and latest 500.
        if (!(value <= 0 && message.abnormal)) {
            earliest = earliest == 0 ? value : std::min(earliest, value);
            latest = std::max(latest, value);
        }
    }
};

namespace {

// The last row of the last day of a chat's tree; null for none.
const QWhatsappMessageNode* lastRowOf(const QTreeNode& days)
{
    const int count = days.getChildrenCount();
    // Rows sort under their day, so the last child of the last day is the latest row.
    QTreeNode* lastDay = count > 0 ? days.getChildren(static_cast<unsigned int>(count - 1)) : nullptr;
    const int rows = lastDay ? lastDay->getChildrenCount() : 0;
    return rows > 0 ? static_cast<QWhatsappMessageNode*>(lastDay->getChildren(static_cast<unsigned int>(rows - 1)))
                    : nullptr;
}

} // namespace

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
    // The chat node is both the parent of the days and the chat that the starred copies name.
    addMessages(*session, *session, chat, 0, count, starred, &tally);
    // The summary is taken from the tree only once every row has been added.
    takeTally(session, lastRowOf(*session), chat, tally);
    session->fitChildLists();
    return session;
}

class QChatTreeBuilder::Outline
{
public:
    // Frees what the outline still owns: the chat node unless finishOutline took it, the last row,
    // and starred copies that were not handed over.
    ~Outline()
    {
        QFileUtil::releaseAllItem(session);
        QFileUtil::releaseAllItem(last);
        for (QWhatsappMessageNode* copy : starred)
            QFileUtil::releaseAllItem(copy);
    }

    QWhatsappMessageNode* session = nullptr;
    bool keepsStarred = false;
    std::vector<QWhatsappMessageNode*> starred;
    Tally tally;
    int rows = 0;
    QOutlineFiles files;
    std::string path;
    // The messages of the parts taken: the index in the chat of the next part's first.
    uint32_t taken = 0;
    // A day: its sort value (its first message's, as its node takes it) and
    // its last row, which its rows sort as its node's children do: by their
    // sort value, each after those of the same value before it.
    struct Day
    {
        double sortValue = 0;
        bool hasRow = false;
        double lastSortValue = 0;
        uint32_t lastRow = 0;
    };
    // The days as addMessages makes their nodes, by day text; the last sorts
    // last, after those of the same value made before it.
    std::unordered_map<std::string, Day> days;
    // Points into the map: references to unordered_map elements stay valid when it rehashes.
    const Day* lastDay = nullptr;
    // The last day's last row so far, made while its part was at hand.
    QWhatsappMessageNode* last = nullptr;
};

// The deleter is defined here, where Outline is complete, so the header can hold an OutlinePtr to
// an incomplete type.
void QChatTreeBuilder::OutlineEnd::operator()(Outline* outline) const
{
    delete outline;
}

QWhatsappMessageNode* QChatTreeBuilder::parserSessionOutline(const Chat* chat,
                                                             std::vector<QWhatsappMessageNode*>* starred, int* rows)
{
    OutlinePtr outline = beginOutline(chat, starred != nullptr);
    if (!outline)
        return nullptr;
    // The whole chat is taken as one part.
    outlineMessages(*outline, chat);
    return finishOutline(*outline, chat, starred, rows);
}

QChatTreeBuilder::OutlinePtr QChatTreeBuilder::beginOutline(const Chat* chat, bool keepsStarred)
{
    QWhatsappMessageNode* session = createSessionNode(chat);
    if (!session)
        return nullptr;
    setCategories(session);
    OutlinePtr outline(new Outline);
    outline->session = session;
    outline->keepsStarred = keepsStarred;
    return outline;
}

void QChatTreeBuilder::outlineMessages(Outline& outline, const Chat* part)
{
    uint32_t count = 0;
    devdata_chat_get_message_count(part, &count);
    // taken grows by the part's full count, even when messages are skipped or a stop cuts the loop
    // short, so the next part's indices stay in step with the chat. With parts of 500 and 300, the
    // second part's message 10 is chat index 510.
    const uint32_t first = outline.taken;
    outline.taken += count;
    Message read;
    for (uint32_t i = 0; i < count && !m_stopped(); ++i) {
        ChatMessage* message = nullptr;
        // A message the library cannot hand over is skipped, as addMessages skips it: no row and
        // no tally.
        if (!devdata_chat_get_message_index_at(part, i, &message) || !message || !readMessage(message, read))
            continue;
        outline.tally.take(read);
        const auto made = outline.days.try_emplace(read.when.day);
        Outline::Day& day = made.first->second;
        if (made.second) {
            // A day's sort value is its first message's, as createMessageDateNode gives it. A new
            // day becomes the last when its value is equal or greater, so days valued 100, 50 and
            // 100 leave the third one last.
            day.sortValue = read.realDate;
            if (!outline.lastDay || day.sortValue >= outline.lastDay->sortValue)
                outline.lastDay = &day;
        }
        // The rows addMessages makes: an attachment's that shows, else the
        // message's own but for an attachment's without text.
        ChatAttachment* attachment = nullptr;
        // These tests mirror createRow, so no row is made here.
        const bool attached = devdata_message_get_attachment(message, &attachment) && attachment;
        const bool shown = attached && QAttachmentNodeBuilder::shows(attachment);
        if (attached && !shown && !*read.text)
            continue;
        ++outline.rows;
        long long size = 0;
        // outline.path is reused for each message, and localFile fills it with size.
        if (shown && m_attachments.localFile(attachment, outline.path, size))
            outline.files.add(outline.path, size);
        // A later row of equal or greater date replaces the day's last, as a later child of the
        // same sort value sorts after earlier ones.
        if (!day.hasRow || read.realDate >= day.lastSortValue) {
            day.hasRow = true;
            day.lastSortValue = read.realDate;
            day.lastRow = first + i;
        }
        // Only starred rows that are the message's own node are copied; the temporary row is freed
        // once its copy is taken.
        if (outline.keepsStarred && read.starred && !shown) {
            QWhatsappMessageNode* row = createMessageNode(read);
            setCategories(row);
            outline.starred.push_back(takeStarredCopy(row, *outline.session));
            QFileUtil::releaseAllItem(row);
        }
    }
    // The last day changes only to a day first seen later, and a day's last
    // row only to a row of its own: a last row of an earlier part was made
    // when that part ended.
    const Outline::Day* lastDay = outline.lastDay;
    // The row is made only when the last day's last row lies in this part. If it is chat index 420
    // after part one, and part two (from 500) adds nothing later, the row made from part one is
    // kept.
    if (lastDay && lastDay->hasRow && lastDay->lastRow >= first) {
        QFileUtil::releaseAllItem(outline.last);
        // createRowAt wants the index within the part, not the chat.
        outline.last = createRowAt(part, lastDay->lastRow - first);
    }
}

QWhatsappMessageNode* QChatTreeBuilder::finishOutline(Outline& outline, const Chat* chat,
                                                      std::vector<QWhatsappMessageNode*>* starred, int* rows,
                                                      QOutlineFiles* files)
{
    // Taking the chat node out of the outline keeps the outline's destructor from freeing it; the
    // caller owns it.
    QWhatsappMessageNode* session = std::exchange(outline.session, nullptr);
    takeTally(session, outline.last, chat, outline.tally);
    if (starred) {
        starred->insert(starred->end(), outline.starred.begin(), outline.starred.end());
        // The vector is cleared so the outline does not free copies it has handed over; without
        // starred, they are freed with the outline.
        outline.starred.clear();
    }
    if (rows)
        *rows = outline.rows;
    if (files)
        *files = std::move(outline.files);
    return session;
}

QWhatsappMessageNode* QChatTreeBuilder::parserMessages(const Chat* chat, uint32_t first, uint32_t end)
{
    // The stretch node holds the days and is the chat the starred copies name; those copies are
    // freed at once, leaving their rows unstarred as the outline expects.
    auto* stretch = new QWhatsappMessageNode(std::string());
    std::vector<QWhatsappMessageNode*> copies;
    addMessages(*stretch, *stretch, chat, first, end, &copies, nullptr);
    for (QWhatsappMessageNode* copy : copies)
        QFileUtil::releaseAllItem(copy);
    return stretch;
}

void QChatTreeBuilder::addMessages(QWhatsappMessageNode& days, const QWhatsappMessageNode& session, const Chat* chat,
                                   uint32_t first, uint32_t end, std::vector<QWhatsappMessageNode*>* starred,
                                   Tally* tally)
{
    Message read;
    for (uint32_t i = first; i < end; ++i) {
        if (m_stopped())
            break;
        ChatMessage* message = nullptr;
        if (!devdata_chat_get_message_index_at(chat, i, &message) || !message || !readMessage(message, read))
            continue;
        if (tally)
            tally->take(read);
        const std::string& day = read.when.day;
        // Day nodes are found by day text among those this call has already added to days.
        auto* dayNode = static_cast<QWhatsappMessageNode*>(days.getDataNode(day));
        const bool newDay = !dayNode;
        if (newDay) {
            // The day's node takes the first message's date as its sort value and the start of its
            // day as its date value.
            dayNode = createMessageDateNode(day, m_dates.startOfDay(read.when.value), read.realDate);
            setCategories(dayNode);
        }
        if (QWhatsappMessageNode* row = createRow(message, read)) {
            dayNode->addChildrenSort(row, true);
            if (starred && row->getIsStarred())
                starred->push_back(takeStarredCopy(row, session));
        }
        // A new day is added after its first message, even when that message made no row.
        if (newDay) {
            days.addChildrenSort(dayNode, true);
            days.setDataNode(day, dayNode);
        }
    }
}

QWhatsappMessageNode* QChatTreeBuilder::createRow(const ChatMessage* message, const Message& read)
{
    // The message's own node is made first because the attachment's node is built from it. It
    // gives its text to the attachment's node, and it is deleted when that node exists or it has
    // no text.
    QWhatsappMessageNode* node = createMessageNode(read);
    setCategories(node);
    ChatAttachment* attachment = nullptr;
    // A message without an attachment keeps its own row, even with empty text.
    if (!devdata_message_get_attachment(message, &attachment) || !attachment)
        return node;
    QWhatsappMessageNode* attachmentNode = m_attachments.createAttachmentMessageNode(attachment, node);
    if (attachmentNode) {
        setCategories(attachmentNode);
        if (!node->getMessage().empty())
            attachmentNode->setMessage(node->getMessage());
    }
    if (attachmentNode || node->getMessage().empty()) {
        delete node;
        return attachmentNode;
    }
    return node;
}

QWhatsappMessageNode* QChatTreeBuilder::createRowAt(const Chat* chat, uint32_t index)
{
    ChatMessage* message = nullptr;
    Message read;
    if (!devdata_chat_get_message_index_at(chat, index, &message) || !message || !readMessage(message, read))
        return nullptr;
    return createRow(message, read);
}

QChatTreeBuilder::RowTexts QChatTreeBuilder::rowTextsAt(const Chat* chat, uint32_t index)
{
    // The defaults (no row, empty texts) are returned when the message or its text cannot be read,
    // and no node is made.
    RowTexts texts;
    ChatMessage* message = nullptr;
    const char* text = nullptr;
    if (!devdata_chat_get_message_index_at(chat, index, &message) || !message
        || !devdata_message_get_text(message, &text) || !text)
        return texts;
    texts.text = text;
    ChatAttachment* attachment = nullptr;
    const char* content = nullptr;
    if (!devdata_message_get_attachment(message, &attachment) || !attachment) {
        // Without an attachment, every message makes a row, as in createRow.
        texts.makesRow = true;
        return texts;
    }
    if (devdata_attachment_get_content(attachment, &content) && content)
        texts.content = content;
    // As createRow: an attachment not shown leaves the message's own row, if it has text.
    texts.makesRow = *text || QAttachmentNodeBuilder::shows(attachment);
    return texts;
}

QWhatsappMessageNode* QChatTreeBuilder::takeStarredCopy(QWhatsappMessageNode* row,
                                                        const QWhatsappMessageNode& session) const
{
    // The copy is made before the row is unstarred, because createStarredMessageNode returns null
    // for unstarred rows.
    QWhatsappMessageNode* copy = createStarredMessageNode(row, &session);
    setCategories(copy);
    row->setIsStarred(false);
    return copy;
}

void QChatTreeBuilder::takeTally(QWhatsappMessageNode* session, const QWhatsappMessageNode* last, const Chat* chat,
                                 const Tally& tally)
{
    // Without a last row, the chat gets no summary, only its contacts and dates.
    if (last)
        takeSummaryOfLastMessage(session, *last, numberOf(chat, *session));
    QStringList contacts;
    // The contacts come in the set's order, which is not the chat's order.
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

void QChatTreeBuilder::takeSummaryOfLastMessage(QWhatsappMessageNode* chat, const QWhatsappMessageNode& last,
                                                const std::string& number)
{
    chat->setNumber(number);
    chat->setMessage(last.getMessage());
    chat->setMSGDate(last.getMSGDate());
    chat->setMSGTime(last.getMSGTime());
    chat->setIsDeleted(last.isDeleted());
    // The chat takes its last row's sort value, so chats sort by their latest row.
    chat->setSortValue(last.getSortValue());
    chat->setMsgDateValue(last.getMsgDateValue());
}

QWhatsappMessageNode* QChatTreeBuilder::createSessionNode(const Chat* chat)
{
    const char* id = nullptr;
    const char* name = nullptr;
    const char* avatar = nullptr;
    bool hidden = false;
    bool deleted = false;
    bool group = false;
    // Every library read must succeed and the name must exist, or no node is made.
    if (!chat || !devdata_chat_get_id(chat, &id) || !devdata_chat_get_is_hidden(chat, &hidden)
        || !devdata_chat_get_is_deleted(chat, &deleted) || !devdata_chat_get_is_group(chat, &group)
        || !devdata_chat_get_name(chat, &name) || !devdata_chat_get_avatar_tumbnail(chat, &avatar) || !name)
        return nullptr;
    auto* node = new QWhatsappMessageNode(std::string());
    node->setMessageName(name);
    node->setIsBroadcast(group);
    node->setIsDeleted(deleted);
    // The filtered avatar path serves as both thumbnail and source.
    const std::string picture = m_paths.filter(avatar);
    node->setHeadImageThumbnail(picture);
    node->setHeadImageSource(picture);
    return node;
}

bool QChatTreeBuilder::readMessage(const ChatMessage* message, Message& read)
{
    const char* id = nullptr;
    const char* date = nullptr;
    // read is reused from message to message and is only partly filled on failure; callers skip
    // the message then.
    if (!devdata_message_get_is_abnormal(message, &read.abnormal) || !devdata_message_get_id(message, &id)
        || !devdata_message_get_contact_name(message, &read.contactName)
        || !devdata_message_get_text(message, &read.text) || !devdata_message_get_is_from_me(message, &read.fromMe)
        || !devdata_message_get_is_starred(message, &read.starred) || !devdata_message_get_string_date(message, &date)
        || !devdata_message_get_real_date(message, &read.realDate))
        return false;
    read.when = m_dates.read(date);
    // Contact name and text must be non-null, because the callers dereference both.
    return devdata_message_get_avatar_thumbnail(message, &read.avatar) && read.contactName && read.text;
}

QWhatsappMessageNode* QChatTreeBuilder::createMessageNode(const Message& read)
{
    // A backup holds hundreds of thousands of messages: a field at its default
    // is not stored, since a missing key reads as the default. The text goes in
    // first: set after the small values, it moved each block and left holes
    // among the trees that other allocations did not fill (200 MB at 0.5 GB).
    auto* node = new QWhatsappMessageNode(read.text);
    node->setMSGDate(read.when.day);
    node->setMSGTime(read.when.time);
    if (read.fromMe)
        node->setIsSelfSeed(true);
    node->setIsFile(true);
    node->setSortValue(read.realDate);
    if (*read.contactName)
        node->setContactName(read.contactName);
    if (read.starred)
        node->setIsStarred(true);
    node->setMsgDateValue(read.when.value);
    const std::string picture = m_paths.filter(read.avatar);
    node->setHeadImageThumbnail(picture);
    node->setHeadImageSource(picture);
    if (read.abnormal)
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
    // Returns null for unstarred or missing messages.
    if (!message || !message->getIsStarred())
        return nullptr;
    return QStarredCopy::of(*message, chat).entry();
}
