#pragma once

// Hands the messages several readers make, each reading whole chats on a
// thread of its own, to the one thread that keeps them, chat after chat in
// a given order: the keeper takes them as one query stepping through the
// chats in that order gives them. A reader ahead of the keeper holds a
// bounded number of messages, of its chats together, then waits.

#include "FinishedMessage.h"
#include "ReadStop.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace ravel {

class ChatHandOver
{
public:
    using Batch = std::vector<FinishedMessage>;

    // chats: how many, numbered in the keeper's order; held: the messages a
    // reader may hold that the keeper has not taken yet.
    ChatHandOver(std::size_t chats, std::size_t held);
    ChatHandOver(const ChatHandOver&) = delete;
    ChatHandOver& operator=(const ChatHandOver&) = delete;

    // A reader's side, on its own thread: the chats it takes one after
    // another. It lives until the keeper has taken them.
    class Reader
    {
    public:
        explicit Reader(ChatHandOver& handOver) : m_handOver(handOver) {}

        // The next chat no reader has taken; false once none is left or the hand-over ended.
        bool nextChat(std::size_t& chat);
        // A message made of the chat taken goes on (with others, a batch at a
        // time); one of a row that makes no message is left where it is.
        void add(FinishedMessage& finished);
        // The chat taken was read to its end (read), or its read failed or stopped.
        void chatDone(bool read);

    private:
        friend class ChatHandOver;

        ChatHandOver& m_handOver;
        std::size_t m_chat = 0;
        Batch m_batch;
        // Handed on, not taken yet, of every chat it read; guarded by the hand-over's mutex.
        std::size_t m_held = 0;
    };

    // The keeper's: chat's next messages into batch, waiting for them; false
    // once it has none left (wasRead() tells how it ended) or stop is stopped.
    bool take(std::size_t chat, Batch& batch, const ReadStop& stop);
    // After take() said false without a stop: whether chat was read to its end.
    bool wasRead(std::size_t chat) const;
    // No chat goes out any more and what readers hand on is dropped: they
    // end at their next row.
    void end();
    bool ended() const;

private:
    struct Chat
    {
        std::deque<Batch> batches;
        Reader* reader = nullptr;
        bool done = false;
        bool read = false;
    };

    void handOn(Reader& reader);
    void finish(std::size_t chat, bool read);

    const std::size_t m_held;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex.
    std::vector<Chat> m_chats;
    std::size_t m_next = 0;
    bool m_ended = false;
};

} // namespace ravel
