#pragma once

#include "QChatRowsSearch.h"
#include "QHeldChatRows.h"

#include <atomic>
#include <unordered_map>
#include <vector>

// Tells which held chats hold a row that matches through one pass over their
// app's message table in its own order, no index, a few parts of it at once
// (devdata_chats_read_through, whose visits come one at a time): a heavy
// user's chats read one after another cost a seek a message. A message is
// first made only in part, its rows counted and its texts asked; it is made
// whole, its rows made and asked, only where its texts may match, and a
// chat's messages after its first match are not made. Each chat's rows are
// counted as its scan counted them: a chat whose count differs, like one the
// pass could not read, is never taken to hold none.
class QChatRowsPass
{
public:
    QChatRowsPass(const QChatRowsSearch::Match& match, const QChatRowsSearch::MayMatch& mayMatch,
                  const std::atomic<bool>& stopped);

    // Whether the pass reads the chat: its app's messages are read so.
    static bool reads(const QChatRowsSearch::Chat& chat);
    // Whether each chat (each one the pass reads) holds a match, or could not
    // be read; nothing once stopped.
    std::vector<char> search(const std::vector<const QChatRowsSearch::Chat*>& chats);

private:
    // Counted and asked from each part of the pass at once: a line of its
    // own, so that a count keeps no other chat's look-up waiting.
    struct alignas(64) Searched
    {
        const QChatRowsSearch::Chat* chat = nullptr;
        std::atomic<int> rows{0};
        // A row matched, or came past the rows counted.
        std::atomic<bool> holds{false};
    };

    static bool onSketch(::Chat* chat, const ::Chat* holding, uint32_t index, void* context);
    static int onMessage(::Chat* chat, const ::Chat* holding, uint32_t index, void* context);
    static bool askStopped(void* context);
    // Counts a message made in part that makes a row; whether its texts may match.
    bool sift(Searched& searched, const ::Chat* holding, uint32_t index);
    int visit(Searched& searched, const ::Chat* holding, uint32_t index);

    const QChatRowsSearch::Match& m_match;
    const QChatRowsSearch::MayMatch& m_mayMatch;
    const std::atomic<bool>& m_stopped;
    QHeldChatRows::Reader m_rows;
    std::unordered_map<const ::Chat*, Searched> m_searched;
};
