/*
 * Appends file entries into blocks of kEntriesPerBlock, starting a block whenever the count
 * reaches a multiple of it, and packs each entry's four texts into one room from ChatTextBlocks,
 * recording offsets for three of them.
 */
#include "ChatFiles.h"

#include <algorithm>

namespace ravel {

const devdata_chat_file& ChatFiles::add(int type, std::string_view fileName, std::string_view relativePath,
                                        std::string_view localPath, std::string_view content)
{
    if (m_size % kEntriesPerBlock == 0)
        m_entries.emplace_back(new devdata_chat_file[kEntriesPerBlock]);
    devdata_chat_file& file = m_entries.back()[m_size % kEntriesPerBlock];
    // Four NUL-ended texts: "a.jpg", "x/a.jpg", "", "" take 5+7+0+0+4 = 16 bytes, at offsets 0, 6,
    // 14, 15.
    char* const texts = m_texts.room(fileName.size() + relativePath.size() + localPath.size() + content.size() + 4);
    char* end = texts;
    const auto put = [&end, texts](std::string_view text) {
        const auto at = static_cast<std::uint32_t>(end - texts);
        end = std::copy(text.begin(), text.end(), end);
        *end++ = '\0';
        return at;
    };
    file.fileType = type;
    file.texts = texts;
    put(fileName);
    file.relativePathAt = put(relativePath);
    file.localPathAt = put(localPath);
    file.contentAt = put(content);
    ++m_size;
    return file;
}

void ChatFiles::clear()
{
    std::vector<std::unique_ptr<devdata_chat_file[]>>().swap(m_entries);
    m_texts.clear();
    m_size = 0;
}

} // namespace ravel
