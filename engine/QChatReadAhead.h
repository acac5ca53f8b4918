#pragma once

#include "QHeldChats.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

class QChatTreeBuilder;
class QTreeNode;
class QWhatsappMessageNode;

// Reads held chats' messages again from their database, in the order given,
// ahead of the one thread that writes them, so that the writer finds them
// read: a few threads read different chats at once, each through the library
// (devdata_chat_read_messages_in_stretches, on a connection of its own where
// the library has one) in stretches of at most limit messages, and a few
// others build each stretch into the rows the chat's whole tree holds under
// its days, in the same order, while the writer writes the stretches before.
// A few stretches wait at most for each reader, so a chat of any length
// costs a few stretches. Chats whose messages the scan kept as records
// (QRecordedMessages) are read back from them, each at its own place in
// their file, not from the database.
class QChatReadAhead
{
public:
    // The rows read of the chats given: from the first chat's row from on, up
    // to the last one's row to (-1 for its end), for chats of records only:
    // a run of pages may begin and end within chats.
    struct Bounds
    {
        int from = 0;
        int to = -1;
    };

    // chats stay held until this goes; stopped is asked from every thread.
    // Of the stretches that may wait for the writer, this holds a share of
    // one in sharedBy: so many read-aheads of one export run at once.
    QChatReadAhead(const QHeldChats& held, std::vector<const QHeldChats::Chat*> chats, uint32_t limit,
                   std::function<bool()> stopped, Bounds bounds, uint32_t sharedBy);
    // Stops the threads and lets go of what was read and not taken.
    ~QChatReadAhead();
    QChatReadAhead(const QChatReadAhead&) = delete;
    QChatReadAhead& operator=(const QChatReadAhead&) = delete;

    // The next stretch's rows of chat (its place in the order given) under
    // their day nodes, under a node the caller owns; null at the chat's end
    // or after a stop. Chats are taken in order: once one is asked for, what
    // is left of those before it goes.
    QWhatsappMessageNode* next(std::size_t chat);
    // Rows next gave, once written: a builder frees them between its
    // stretches, off the writer's thread (their nodes came from the builders'
    // heaps, and freeing them took the writer a quarter of its time).
    void giveBack(QTreeNode* rows);
    // Why a chat's read ended short: its database could no longer be read, or
    // the temporary folder's disk had no room for SQLite's sort of it.
    // Or, for a chat the scan kept as records, they could not be read back.
    enum class Failure { None, Unreadable, NoRoom, RecordsLost };
    // Once next(chat) gave null: whether and why its read failed.
    Failure failure(std::size_t chat);
    // For records lost: the error of their file, 0 for a record that was none.
    int recordsError(std::size_t chat);

private:
    struct Stretch
    {
        std::size_t chat = 0;
        std::size_t reader = 0;
        // The library's stretch until it is built into rows.
        ::Chat* read = nullptr;
        QWhatsappMessageNode* rows = nullptr;
        bool building = false;
        bool built = false;
    };
    // What a reader's library callbacks are given: the chat it reads.
    struct Reading
    {
        QChatReadAhead* self = nullptr;
        std::size_t reader = 0;
        std::size_t chat = 0;
    };

    void read(std::size_t reader);
    // Hands the chat's stretches read back from its records to keep; false
    // when they could not be read back, records' error then saying why.
    bool readRecorded(Reading& reading, int& recordsError);
    // Takes the stretch just read, waiting while enough of the reader's wait; false to stop.
    bool keep(const Reading& reading, ::Chat* stretch);
    // Whether enough messages were read since the freed heaps' pages last went
    // back for them to go back now.
    bool trimDue();
    void build();
    QWhatsappMessageNode* rowsOf(::Chat* stretch, QChatTreeBuilder& builder) const;
    // The library's callbacks; context is a Reading.
    static bool takeStretch(::Chat* stretch, void* context);
    static bool askStopped(void* context);
    bool isStopping() const;

    const QHeldChats& m_held;
    const std::vector<const QHeldChats::Chat*> m_order;
    const uint32_t m_limit;
    const std::function<bool()> m_stopped;
    const Bounds m_bounds;
    // Stretches a reader may have waiting: more when there are fewer readers.
    std::size_t m_aheadOfEachReader = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex: the stretches read and not taken, each chat's in
    // order (a builder holds its own while it builds it; only built ones are
    // taken; a list, as they are taken from anywhere in it); the next chat
    // no reader has taken; the chats read to their end, and how many; those
    // that failed; the rows given back; the messages read since the last trim.
    std::list<Stretch> m_read;
    std::size_t m_unread = 0;
    std::vector<bool> m_ended;
    std::size_t m_chatsEnded = 0;
    std::vector<Failure> m_failed;
    std::vector<int> m_recordsErrors;
    std::vector<QTreeNode*> m_spent;
    std::size_t m_readSinceTrim = 0;
    // Asked by every thread before every message: not under m_mutex.
    std::atomic<bool> m_closing{false};
    std::vector<std::thread> m_readers;
    std::vector<std::thread> m_builders;
};
