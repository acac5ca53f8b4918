#include "ChatTextBlocks.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ravel {

const char* ChatTextBlocks::keep(const std::string& text)
{
    if (text.empty())
        return "";
    const std::size_t size = text.size() + 1;
    if (size > m_room) {
        // A text longer than a block has one of its own; what the last
        // block had left is not touched, so it costs no memory.
        const std::size_t blockSize = std::max(kBlockSize, size);
        m_blocks.emplace_back(new char[blockSize]);
        m_free = m_blocks.back().get();
        m_room = blockSize;
    }
    char* kept = m_free;
    std::memcpy(kept, text.c_str(), size);
    m_free += size;
    m_room -= size;
    return kept;
}

void ChatTextBlocks::clear()
{
    std::vector<std::unique_ptr<char[]>>().swap(m_blocks);
    m_free = nullptr;
    m_room = 0;
}

void ChatTextBlocks::swap(ChatTextBlocks& other) noexcept
{
    m_blocks.swap(other.m_blocks);
    std::swap(m_free, other.m_free);
    std::swap(m_room, other.m_room);
}

} // namespace ravel
