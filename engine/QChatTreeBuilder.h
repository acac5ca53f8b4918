#pragma once

#include "QAttachmentNodeBuilder.h"
#include "QMessageDateText.h"
#include "QOutlineFiles.h"
#include "ravel_chat_data.h"

#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QResultPathFilter;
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
    // The chat's node as parserSessionData makes it (name, picture, senders,
    // dates, the summary of its last row) without its days: rows gets the
    // rows its messages make under them. No node is made a message: only the
    // starred copies and the last row, for the summary.
    QWhatsappMessageNode* parserSessionOutline(const Chat* chat, std::vector<QWhatsappMessageNode*>* starred,
                                               int* rows);
    // parserSessionOutline made a part of the chat's messages at a time, as
    // the library lends a long chat in stretches: what it keeps between parts.
    class Outline;
    struct OutlineEnd
    {
        void operator()(Outline* outline) const;
    };
    using OutlinePtr = std::unique_ptr<Outline, OutlineEnd>;
    // The outline of chat, from its fields (null when the library cannot hand
    // the chat over), with starred copies when keepsStarred.
    OutlinePtr beginOutline(const Chat* chat, bool keepsStarred);
    // Takes part's messages, the chat's next ones: a stretch lent of it, or
    // the chat itself.
    void outlineMessages(Outline& outline, const Chat* part);
    // The chat's node as parserSessionOutline makes it once every part is
    // taken; the starred copies are added to starred. The caller owns them,
    // and the outline is spent. files, when given, gets the files of its
    // rows' attachments as the tree holds them.
    QWhatsappMessageNode* finishOutline(Outline& outline, const Chat* chat, std::vector<QWhatsappMessageNode*>* starred,
                                        int* rows, QOutlineFiles* files = nullptr);
    // The rows of the chat's messages first up to end as parserSessionData
    // puts them under their days (a starred one without its star, its copy
    // being the outline's), under a node of their own; the caller owns it.
    QWhatsappMessageNode* parserMessages(const Chat* chat, uint32_t first, uint32_t end);
    // What a search asks of the chat's message at index before its rows are
    // made: whether it makes one (as parserMessages makes them), and the
    // texts it may show: its own, else its attachment's content.
    struct RowTexts
    {
        bool makesRow = false;
        const char* text = "";
        const char* content = "";
    };
    static RowTexts rowTextsAt(const Chat* chat, uint32_t index);
    // The wrapper under the starred node holding a copy of a starred message,
    // with a contact name that tells who wrote to whom; null for other messages.
    static QWhatsappMessageNode* createStarredMessageNode(const QWhatsappMessageNode* message,
                                                          const QWhatsappMessageNode* chat);

private:
    struct Tally;
    // What the library tells of a message, read as a node of it is made.
    struct Message
    {
        bool abnormal = false;
        bool fromMe = false;
        bool starred = false;
        const char* contactName = nullptr;
        const char* text = nullptr;
        const char* avatar = nullptr;
        double realDate = 0;
        QMessageDateText when;
    };

    // Adds the rows of the chat's messages first up to end under their day
    // nodes in days, starred copies naming session; tally, when given, takes
    // their senders and dates.
    void addMessages(QWhatsappMessageNode& days, const QWhatsappMessageNode& session, const Chat* chat,
                     uint32_t first, uint32_t end, std::vector<QWhatsappMessageNode*>* starred, Tally* tally);
    // The senders, dates and summary of the chat whose last row is last (null: none).
    static void takeTally(QWhatsappMessageNode* session, const QWhatsappMessageNode* last, const Chat* chat,
                          const Tally& tally);
    QWhatsappMessageNode* createSessionNode(const Chat* chat);
    // False when the library cannot hand the message over: it makes no node.
    bool readMessage(const ChatMessage* message, Message& read);
    QWhatsappMessageNode* createMessageNode(const Message& read);
    // The row the message makes under its day: its attachment's node, else its
    // own; null when it makes none (an attachment not shown, without text).
    QWhatsappMessageNode* createRow(const ChatMessage* message, const Message& read);
    // The row made of the chat's message at index; null for none.
    QWhatsappMessageNode* createRowAt(const Chat* chat, uint32_t index);
    // A starred row's copy for the starred node, the row left unstarred.
    QWhatsappMessageNode* takeStarredCopy(QWhatsappMessageNode* row, const QWhatsappMessageNode& session) const;
    // start: the day's first millisecond (QMessageDateText::startOfDay).
    static QWhatsappMessageNode* createMessageDateNode(const std::string& day, long long start, double sortValue);
    void setCategories(QWhatsappMessageNode* node) const;
    // The phone number of a one-to-one chat, else the chat's name.
    static std::string numberOf(const Chat* chat, const QWhatsappMessageNode& node);
    // The chat's summary: its last row's text and date.
    static void takeSummaryOfLastMessage(QWhatsappMessageNode* chat, const QWhatsappMessageNode& last,
                                         const std::string& number);

    QResultPathFilter& m_paths;
    QAttachmentNodeBuilder m_attachments;
    QMessageDateText::Reader m_dates;
    unsigned long long m_category;
    unsigned long long m_filterBit;
    std::function<bool()> m_stopped;
};
