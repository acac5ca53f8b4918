#pragma once

// Texts and small records copied end to end into blocks their owner frees
// whole: a chat's messages and attachments, a result's files. Kept each in a
// heap block of its own, a heavy user's millions of texts were freed into the
// reading threads' heaps, whose pages only a trim gave back, walking each heap
// under its lock while other threads waited on it. Blocks of kBlockSize are
// mapped on their own under the program's heap policy, so they go back whole.

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace ravel {

class ChatTextBlocks
{
public:
    static constexpr std::size_t kBlockSize = 256 * 1024;

    // A copy of text, NUL-terminated, that lives until clear() or the blocks' end.
    const char* keep(const std::string& text);
    // A T made in the blocks, that lives as their texts do; never destroyed.
    template <typename T>
    T* make()
    {
        static_assert(std::is_trivially_destructible<T>::value, "the blocks are freed without destroying it");
        return new (room(sizeof(T), alignof(T))) T();
    }
    // size bytes at a multiple of align, in the last block or a new one,
    // that live as the texts do.
    char* room(std::size_t size, std::size_t align = 1);
    // Every text kept so far let go.
    void clear();
    // The same, the first block kept for the texts to come: a block mapped
    // and unmapped again and again cost its pages' faults each time.
    void reuse();
    void swap(ChatTextBlocks& other) noexcept;

private:

    std::vector<std::unique_ptr<char[]>> m_blocks;
    // Where the last block's room starts, and how much it has.
    char* m_free = nullptr;
    std::size_t m_room = 0;
};

} // namespace ravel
