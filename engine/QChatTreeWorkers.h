#pragma once

#include "QOutlineFiles.h"
#include "QResultPathFilter.h"
#include "QRowSpool.h"
#include "ravel_chat_data.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QChatTreeBuilder;
class QWhatsappMessageNode;

// Builds the trees of an app's chats on several threads, each with a chat tree
// builder and a path filter of its own, and hands them over on the caller's
// thread in the chats' order: the trees come out as one builder makes them.
// Chats may be added while the library still reads the rest, each built as
// soon as a thread is free; each chat's messages are released once built.
class QChatTreeWorkers
{
public:
    struct Options
    {
        bool quickMode = false;
        bool datesWithSeconds = false;
        unsigned long long category = 0;
        unsigned long long filterBit = 0;
        // Each chat's node without its days (QChatTreeBuilder::parserSessionOutline):
        // its messages are read again when they are needed. add() then waits
        // while the threads have many messages to build, so that the library
        // holds a few chats' messages, not every chat's.
        bool outline = false;

        // Whether a tree builder made for other builds as one made for these.
        bool buildsAs(const Options& other) const
        {
            return category == other.category && filterBit == other.filterBit && quickMode == other.quickMode
                && datesWithSeconds == other.datesWithSeconds;
        }
    };
    // A chat's index, its tree (null when the library cannot hand the chat
    // over), the rows of its messages, an outline's attachments' files
    // (QChatTreeBuilder::finishOutline, to take) and the copies of its
    // starred messages; the receiver owns them.
    using Deliver = std::function<void(uint32_t index, QWhatsappMessageNode* session, int rows, QOutlineFiles& files,
                                       const std::vector<QWhatsappMessageNode*>& starred)>;

    // stopped is asked from every thread, before every chat and message.
    QChatTreeWorkers(const QResultPathFilter& paths, const Options& options, std::function<bool()> stopped);
    // Every chat added has its messages released by then (those of a stop
    // unbuilt), and what was built and not handed over is freed.
    ~QChatTreeWorkers();

    const Options& options() const { return m_options; }
    // Before the first chat is added: the starred copies of outlined chats
    // are written to records as each chat is outlined, a block a chat, not
    // handed over. After build, the blocks of the chats handed over are
    // starredBlocks(), in their order, holding starredRows() rows.
    void keepStarredIn(std::shared_ptr<QRowSpool> records) { m_starredRecords = std::move(records); }
    const std::shared_ptr<QRowSpool>& starredRecords() const { return m_starredRecords; }
    const std::vector<QRowSpool::Extent>& starredBlocks() const { return m_starredBlocks; }
    int starredRows() const { return m_starredRows; }
    // Before the first chat is added: each outlined chat's messages are
    // written to records as they are outlined, a block a part
    // (QRecordedMessages), so that its page need not read them again. After
    // build, messageBlocks(index) are the blocks of the chat handed over at
    // index, in its order.
    void keepMessagesIn(std::shared_ptr<QRowSpool> records) { m_messageRecords = std::move(records); }
    const std::shared_ptr<QRowSpool>& messageRecords() const { return m_messageRecords; }
    std::vector<QRowSpool::Extent> messageBlocks(uint32_t index) const;
    // Builds the chat's tree on the threads; the chat stays until its messages are released.
    void add(Chat* chat);
    // Outlining, before the chat itself is added: stretch (owned from here)
    // holds the chat's next messages, lent by the library as it reads a long
    // chat. The stretches of a chat are outlined one after the other, in the
    // order added, then the chat with its last messages; each is released
    // once taken.
    void addStretch(Chat* chat, Chat* stretch);
    // Builds every chat of data not added yet, and returns once every chat is
    // handed over or, after a stop, what was built and not handed over is
    // freed. A failure of a builder (no memory) is thrown again here.
    void build(const ChatData* data, const Deliver& deliver);

private:
    struct Run;

    // part: a stretch of chat, or chat itself, its last part.
    void addPart(Chat* chat, Chat* part);
    void work() const;
    // Takes the parts of chat added so far, one after the other; its tree is
    // done with the chat itself.
    void takeParts(QChatTreeBuilder& builder, Chat* chat) const;

    const QResultPathFilter& m_paths;
    Options m_options;
    std::function<bool()> m_stopped;
    std::unique_ptr<Run> m_run;
    std::shared_ptr<QRowSpool> m_starredRecords;
    std::vector<QRowSpool::Extent> m_starredBlocks;
    int m_starredRows = 0;
    std::shared_ptr<QRowSpool> m_messageRecords;
    std::vector<std::vector<QRowSpool::Extent>> m_messageBlocks;
};
