#pragma once

#include "QAttachmentNodeBuilder.h"
#include "QMessageDateText.h"
#include "ravel_chat_data.h"

#include <functional>
#include <cstdint>
#include <string>
#include <vector>

class QResultPathFilter;
class QTreeNode;
class QWhatsappMessageNode;

// Turns one chat of the chat-data library into a tree: the chat node, one day
// node per day and under it the day's messages and attachments in date order.
// Starred text messages are also copied, for the run's starred node.
class QChatTreeBuilder
{
public:
    // The nodes made get the data category and filter bit. stopped is asked
    // before every message; a stopped chat keeps the messages made so far.
    QChatTreeBuilder(QResultPathFilter& paths, bool quickMode, bool datesWithSeconds, unsigned long long category,
                     unsigned long long filterBit, std::function<bool()> stopped);

    // The chat's tree; null when the library cannot hand the chat over. With
    // starred, the copies of the chat's starred messages are added to it in
    // order, and the caller owns them.
    QWhatsappMessageNode* parserSessionData(const Chat* chat, std::vector<QWhatsappMessageNode*>* starred);
    // The chat's node as parserSessionData makes it (name, picture, the summary
    // of its last message) without its days: rows gets the rows its messages
    // make under them. Each message is built and let go but the last of its
    // day, so the chat costs a node a day, not one a message.
    QWhatsappMessageNode* parserSessionOutline(const Chat* chat, std::vector<QWhatsappMessageNode*>* starred,
                                               int* rows);
    // The rows of the chat's messages first up to end as parserSessionData
    // puts them under their days (a starred one without its star, its copy
    // being the outline's), under a node of their own; the caller owns it.
    QWhatsappMessageNode* parserMessages(const Chat* chat, uint32_t first, uint32_t end);
    // The wrapper under the starred node holding a copy of a starred message,
    // with a contact name that tells who wrote to whom; null for other messages.
    static QWhatsappMessageNode* createStarredMessageNode(const QWhatsappMessageNode* message,
                                                          const QWhatsappMessageNode* chat);

private:
    struct Tally;
    // How the rows of messages are kept under their days.
    enum class Keep
    {
        Every,
        LastOfDay,
    };

    // Adds the rows of the chat's messages first up to end under their day
    // nodes in days, starred copies naming session; the number added, whatever keep lets stay.
    int addMessages(QWhatsappMessageNode& days, const QWhatsappMessageNode& session, const Chat* chat,
                    uint32_t first, uint32_t end, std::vector<QWhatsappMessageNode*>* starred, Tally& tally,
                    Keep keep);
    // The summary and senders of the chat whose rows are under days.
    static void takeTally(QWhatsappMessageNode* session, const QTreeNode& days, const Chat* chat, const Tally& tally);
    QWhatsappMessageNode* createSessionNode(const Chat* chat);
    QWhatsappMessageNode* createMessageNode(const ChatMessage* message);
    // start: the day's first millisecond (QMessageDateText::startOfDay).
    static QWhatsappMessageNode* createMessageDateNode(const std::string& day, long long start, double sortValue);
    void setCategories(QWhatsappMessageNode* node) const;
    // The phone number of a one-to-one chat, else the chat's name.
    static std::string numberOf(const Chat* chat, const QWhatsappMessageNode& node);
    static void takeSummaryOfLastMessage(QWhatsappMessageNode* chat, const QTreeNode& days, const std::string& number);

    QResultPathFilter& m_paths;
    QAttachmentNodeBuilder m_attachments;
    QMessageDateText::Reader m_dates;
    unsigned long long m_category;
    unsigned long long m_filterBit;
    std::function<bool()> m_stopped;
};
