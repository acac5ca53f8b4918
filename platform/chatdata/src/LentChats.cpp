/*
 * Counts chats lent out under a mutex: lend marks the chat with this lender, giveBack clears that
 * mark and wakes waitForAll, which blocks until none are out.
 */
#include "LentChats.h"

#include "ChatModel.h"

#include <utility>

namespace ravel {

void LentChats::lend(devdata_chat& chat)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_out;
    chat.lentTo = this;
}

void LentChats::giveBack(devdata_chat& chat)
{
    // Cleared first, so a repeated giveBack returns early.
    LentChats* lent = std::exchange(chat.lentTo, nullptr);
    if (!lent)
        return;
    std::lock_guard<std::mutex> lock(lent->m_mutex);
    --lent->m_out;
    lent->m_back.notify_all();
}

void LentChats::waitForAll()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_back.wait(lock, [this] { return m_out == 0; });
}

} // namespace ravel
