#include "ChatHandOver.h"

#include <chrono>
#include <utility>

namespace ravel {

namespace {

// The messages a reader hands on at a time: one lock for each batch, not each message.
constexpr std::size_t kBatch = 256;
// How often the keeper waiting for a chat asks whether it is stopped.
constexpr std::chrono::milliseconds kStopLook(10);

} // namespace

ChatHandOver::ChatHandOver(std::size_t chats, std::size_t held)
    : m_held(held)
    , m_chats(chats)
{
}

bool ChatHandOver::Reader::nextChat(std::size_t& chat)
{
    const std::lock_guard<std::mutex> lock(m_handOver.m_mutex);
    if (m_handOver.m_ended || m_handOver.m_next == m_handOver.m_chats.size())
        return false;
    m_chat = chat = m_handOver.m_next++;
    m_handOver.m_chats[chat].reader = this;
    return true;
}

void ChatHandOver::Reader::add(FinishedMessage& finished)
{
    if (!finished.chat)
        return;
    if (m_batch.empty())
        m_batch.reserve(kBatch);
    m_batch.push_back(std::move(finished));
    if (m_batch.size() == kBatch)
        m_handOver.handOn(*this);
}

void ChatHandOver::Reader::chatDone(bool read)
{
    if (read && !m_batch.empty())
        m_handOver.handOn(*this);
    m_batch.clear();
    m_handOver.finish(m_chat, read);
}

void ChatHandOver::handOn(Reader& reader)
{
    // The keeper takes the chats in order: what a reader holds of chats
    // before the keeper's is taken, so the keeper's chat never waits for it.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return reader.m_held < m_held || m_ended; });
    if (!m_ended) {
        reader.m_held += reader.m_batch.size();
        m_chats[reader.m_chat].batches.push_back(std::move(reader.m_batch));
        m_changed.notify_all();
    }
    reader.m_batch = Batch();
}

void ChatHandOver::finish(std::size_t chat, bool read)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_chats[chat].done = true;
    m_chats[chat].read = read;
    m_changed.notify_all();
}

bool ChatHandOver::take(std::size_t chat, Batch& batch, const ReadStop& stop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    Chat& handed = m_chats[chat];
    if (stop.stopped())
        return false;
    while (!m_changed.wait_for(lock, kStopLook, [&] { return !handed.batches.empty() || handed.done; })) {
        if (stop.stopped())
            return false;
    }
    if (handed.batches.empty())
        return false;
    batch = std::move(handed.batches.front());
    handed.batches.pop_front();
    handed.reader->m_held -= batch.size();
    m_changed.notify_all();
    return true;
}

bool ChatHandOver::wasRead(std::size_t chat) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_chats[chat].done && m_chats[chat].read;
}

void ChatHandOver::end()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

bool ChatHandOver::ended() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended;
}

} // namespace ravel
