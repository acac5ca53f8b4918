#pragma once

// The files of a parse result, each listed once while the app's messages are
// read: a heavy user's half a million. They are kept in large blocks of their
// own, entries in one kind and texts in another, never moved once listed: a
// small block each, among the messages freed around them, kept those pages
// from going back to the system.

#include "ChatTextBlocks.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct devdata_chat_file
{
    int fileType = 0;
    // The texts one after the other, each ended by its NUL, the name first.
    const char* texts = nullptr;
    std::uint32_t relativePathAt = 0;
    std::uint32_t localPathAt = 0;
    std::uint32_t contentAt = 0;

    const char* fileName() const { return texts; }
    const char* relativePath() const { return texts + relativePathAt; }
    const char* localPath() const { return texts + localPathAt; }
    const char* content() const { return texts + contentAt; }
};

namespace ravel {

class ChatFiles
{
public:
    const devdata_chat_file& add(int type, std::string_view fileName, std::string_view relativePath,
                                 std::string_view localPath, std::string_view content);
    std::size_t size() const { return m_size; }
    const devdata_chat_file& operator[](std::size_t index) const
    {
        return m_entries[index / kEntriesPerBlock][index % kEntriesPerBlock];
    }
    // Every file let go, and the blocks with them.
    void clear();

private:
    // Blocks of 384 KB: large enough to be mapped on their own.
    static constexpr std::size_t kEntriesPerBlock = 16384;

    std::vector<std::unique_ptr<devdata_chat_file[]>> m_entries;
    ChatTextBlocks m_texts;
    std::size_t m_size = 0;
};

} // namespace ravel
