#include "ChatTextBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace ravel {

const char* ChatTextBlocks::keep(const std::string& text)
{
    if (text.empty())
        return "";
    const std::size_t size = text.size() + 1;
    char* kept = room(size, 1);
    std::memcpy(kept, text.c_str(), size);
    return kept;
}

char* ChatTextBlocks::room(std::size_t size, std::size_t align)
{
    const std::size_t padding = (align - reinterpret_cast<std::uintptr_t>(m_free) % align) % align;
    if (m_free == nullptr || padding + size > m_room) {
        // Something longer than a block has one of its own; what the last
        // block had left is not touched, so it costs no memory. A new
        // block's start suits any alignment.
        const std::size_t blockSize = std::max(kBlockSize, size);
        m_blocks.emplace_back(new char[blockSize]);
        m_free = m_blocks.back().get();
        m_room = blockSize;
    } else {
        m_free += padding;
        m_room -= padding;
    }
    char* made = m_free;
    m_free += size;
    m_room -= size;
    return made;
}

void ChatTextBlocks::clear()
{
    std::vector<std::unique_ptr<char[]>>().swap(m_blocks);
    m_free = nullptr;
    m_room = 0;
}

void ChatTextBlocks::reuse()
{
    if (m_blocks.empty())
        return;
    m_blocks.resize(1);
    // A block is never smaller than kBlockSize.
    m_free = m_blocks.front().get();
    m_room = kBlockSize;
}

void ChatTextBlocks::swap(ChatTextBlocks& other) noexcept
{
    m_blocks.swap(other.m_blocks);
    std::swap(m_free, other.m_free);
    std::swap(m_room, other.m_room);
}

} // namespace ravel
