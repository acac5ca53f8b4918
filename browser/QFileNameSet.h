#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// A set of file names held compactly: each name once, as UTF-8 in large
// blocks, found through a table of indexes probed in turn. An export folder
// keeps the name of every file it hands out and makes, hundreds of thousands
// for a heavy user's export; a set of QStrings took some 150 bytes a name.
// Not thread-safe.
class QFileNameSet
{
public:
    bool contains(const QString& name) const;
    void insert(const QString& name);
    void remove(const QString& name);
    // Each name of the set, in no particular order.
    void forEach(const std::function<void(const QString&)>& visit) const;
    void clear();

private:
    struct Entry
    {
        const char* text = nullptr;
        std::uint32_t size = 0;
    };

    // The slot holding name, or the empty one its probe ends at.
    std::size_t slotOf(std::string_view name) const;
    std::string_view nameAt(std::uint32_t slot) const;
    // Room for size bytes in the last block, or a new one.
    char* room(std::size_t size);
    void grow();

    std::vector<Entry> m_entries;
    // 0 for a free slot, all ones for a name removed, else its entry's index plus one.
    std::vector<std::uint32_t> m_slots;
    std::size_t m_taken = 0;  // slots not free
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_end = nullptr;
    std::size_t m_left = 0;
};
