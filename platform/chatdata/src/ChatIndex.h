#pragma once

// The chats of a parse result by their key in the app database, for readers
// that walk messages ordered by chat, and each chat's key, to read it again.

#include "ChatModel.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ravel {

class ChatIndex
{
public:
    ChatIndex() = default;
    // The chats alone, not the last one found: the copy may be made while
    // the original is in use.
    ChatIndex(const ChatIndex& other)
        : m_chats(other.m_chats)
        , m_keys(other.m_keys)
    {
    }
    ChatIndex& operator=(const ChatIndex&) = delete;

    // False, chat not added, when a chat of key was: a key held twice (a
    // table without its primary key) is one chat, read once.
    bool add(std::int64_t key, devdata_chat* chat)
    {
        if (!m_chats.emplace(key, chat).second)
            return false;
        m_keys[chat] = key;
        return true;
    }

    bool keyOf(const devdata_chat* chat, std::int64_t& key) const
    {
        const auto found = m_keys.find(chat);
        if (found == m_keys.end())
            return false;
        key = found->second;
        return true;
    }

    // Every chat's key, in the order of a query ordered by chat.
    std::vector<std::int64_t> keysInOrder() const
    {
        std::vector<std::int64_t> keys;
        keys.reserve(m_chats.size());
        for (const auto& chat : m_chats)
            keys.push_back(chat.first);
        std::sort(keys.begin(), keys.end());
        return keys;
    }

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
    std::unordered_map<const devdata_chat*, std::int64_t> m_keys;
    std::int64_t m_lastKey = -1;
    devdata_chat* m_last = nullptr;
};

} // namespace ravel
