#pragma once

#include "QHeldChatRows.h"
#include "QHeldChats.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

class QChatRowsToCome;
class QTreeNode;

// Tells, off the GUI thread, which chats still their outline hold a row that
// matches: where their app's messages are read in one pass over the table
// (QChatRowsPass), so; else a few chats at a time, each read again in
// stretches, each stretch's rows made as the chat's tree holds them, asked of
// the match and freed; a chat's read ends at its first match. A chat that can
// no longer be read is never taken to hold none. Destroying the search stops
// it: nothing arrives after.
class QChatRowsSearch : public QObject
{
    Q_OBJECT

public:
    // Asked on the search's thread of every row until one matches.
    using Match = std::function<bool(const QTreeNode& row)>;
    // Asked of a message's own text and its attachment's content, one of
    // which a row of it shows, from a few threads at once: false only where
    // no row of it can match, whose rows then need not be made.
    using MayMatch = std::function<bool(std::string_view text, std::string_view content)>;
    struct Chat
    {
        // Only named, never read: the chat may be built or freed meanwhile.
        const QTreeNode* node = nullptr;
        std::shared_ptr<const QHeldChats> held;
        QHeldChats::Chat read;
    };

    // The chat of node, whose rows come stands for, to search.
    static Chat chatOf(const QTreeNode* node, const QChatRowsToCome& come);

    QChatRowsSearch(std::vector<Chat> chats, Match match, MayMatch mayMatch, QObject* parent = nullptr);
    ~QChatRowsSearch() override;
    QChatRowsSearch(const QChatRowsSearch&) = delete;
    QChatRowsSearch& operator=(const QChatRowsSearch&) = delete;

    // Once emitSearched: the nodes of the chats that hold a match, in the
    // order given, with those whose read failed: what they hold is not known.
    const std::vector<const QTreeNode*>& found() const { return m_found; }

signals:
    void emitSearched();

private:
    void run();
    // Whether each chat holds a match, the chats of apps read in one pass so,
    // the others one by one; nothing once stopped.
    std::vector<char> searchThrough();
    void searchOneByOne(const std::vector<std::size_t>& chats, std::vector<char>& holds);
    // Whether the chat holds a match; true also when its read fails.
    bool holdsMatch(QHeldChatRows::Reader& reader, const Chat& chat);

    const std::vector<Chat> m_chats;
    const Match m_match;
    const MayMatch m_mayMatch;
    std::atomic<bool> m_stopped{false};
    std::vector<const QTreeNode*> m_found;
    std::thread m_thread;
};
