#pragma once

#include "QHeldChats.h"

#include <atomic>
#include <functional>
#include <memory>

class QChatTreeBuilder;
class QResultPathFilter;
class QWhatsappMessageNode;

// Reads a held chat's messages again on the calling thread, in stretches, and
// makes each stretch's rows under their day nodes as the chat's tree holds
// them (QChatTreeBuilder::parserMessages: a starred row without its star).
namespace QHeldChatRows {

enum class Read { Whole, Ended, Unreadable, NoRoom };

// Reads chats one after the other on one thread with one tree builder while
// they are of one app's result: the dates it worked out stay known, where a
// builder a chat worked out each day's again, under the C library's time-zone
// lock that every thread waits on.
class Reader
{
public:
    explicit Reader(const std::atomic<bool>& stopped);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Gives each stretch's rows, under a node the callee owns, to take, in the
    // chat's order; take saying false or stopped ends the read (Ended). A
    // database that can no longer be read, or that makes other than the rows
    // the scan counted (more are never handed on), is Unreadable; the
    // temporary folder's disk found full by SQLite's sort of the chat is NoRoom.
    Read read(const QHeldChats& held, const QHeldChats::Chat& chat,
              const std::function<bool(QWhatsappMessageNode* rows)>& take);
    // The builder of held's chats made with options, kept while they are asked for.
    QChatTreeBuilder& builderFor(const QHeldChats& held, const QChatTreeWorkers::Options& options);

private:
    const std::atomic<bool>& m_stopped;
    const QHeldChats* m_heldFor = nullptr;
    QChatTreeWorkers::Options m_made;
    std::unique_ptr<QResultPathFilter> m_paths;
    std::unique_ptr<QChatTreeBuilder> m_builder;
};

// What a read of chat that made made rows comes to, once not ended by its
// caller: read, whether the library read it to its end; noRoom, whether it
// found the temporary folder's disk full.
Read verdict(const QHeldChats::Chat& chat, int made, bool read, bool noRoom);

} // namespace QHeldChatRows
