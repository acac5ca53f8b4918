#pragma once

// The chats of a parse result handed out while the result is still being
// read: each until the one it went to releases its messages. The result waits
// for them all before it is freed, whether it was handed over or not.

#include <condition_variable>
#include <mutex>

struct devdata_chat;

namespace ravel {

class LentChats
{
public:
    LentChats() = default;
    LentChats(const LentChats&) = delete;
    LentChats& operator=(const LentChats&) = delete;

    void lend(devdata_chat& chat);
    // The chat's messages were released: back if it was lent.
    static void giveBack(devdata_chat& chat);
    void waitForAll();

private:
    std::mutex m_mutex;
    std::condition_variable m_back;
    int m_out = 0;  // guarded by m_mutex
};

} // namespace ravel
