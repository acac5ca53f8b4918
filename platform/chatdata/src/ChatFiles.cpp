#include "ChatFiles.h"

#include <algorithm>

namespace ravel {

const devdata_chat_file& ChatFiles::add(int type, const std::string& fileName, const std::string& relativePath,
                                        const std::string& localPath, const std::string& content)
{
    if (m_size % kEntriesPerBlock == 0)
        m_entries.emplace_back(new devdata_chat_file[kEntriesPerBlock]);
    devdata_chat_file& file = m_entries.back()[m_size % kEntriesPerBlock];
    char* const texts = textRoom(fileName.size() + relativePath.size() + localPath.size() + content.size() + 4);
    char* end = texts;
    const auto put = [&end, texts](const std::string& text) {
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

char* ChatFiles::textRoom(std::size_t size)
{
    if (size > m_textLeft) {
        // A text longer than a block gets one of its own size.
        const std::size_t block = std::max(size, kTextBlock);
        m_texts.emplace_back(new char[block]);
        m_textEnd = m_texts.back().get();
        m_textLeft = block;
    }
    char* room = m_textEnd;
    m_textEnd += size;
    m_textLeft -= size;
    return room;
}

void ChatFiles::clear()
{
    std::vector<std::unique_ptr<devdata_chat_file[]>>().swap(m_entries);
    std::vector<std::unique_ptr<char[]>>().swap(m_texts);
    m_size = 0;
    m_textLeft = 0;
    m_textEnd = nullptr;
}

} // namespace ravel
