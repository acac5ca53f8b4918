#pragma once

// The chats of a parse result by their key in the app database, for readers
// that walk messages ordered by chat.

#include "ChatModel.h"

#include <cstdint>
#include <unordered_map>

namespace ravel {

class ChatIndex
{
public:
    void add(std::int64_t key, devdata_chat* chat) { m_chats[key] = chat; }

    // Null for messages of chats the reader left out.
    devdata_chat* find(std::int64_t key)
    {
        if (key != m_lastKey) {
            m_lastKey = key;
            const auto found = m_chats.find(key);
            m_last = found == m_chats.end() ? nullptr : found->second;
        }
        return m_last;
    }

private:
    std::unordered_map<std::int64_t, devdata_chat*> m_chats;
    std::int64_t m_lastKey = -1;
    devdata_chat* m_last = nullptr;
};

} // namespace ravel
