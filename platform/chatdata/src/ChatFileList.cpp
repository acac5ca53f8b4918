/*
 * Adds an attachment's file to a parse result's list, skipping a stored file whose relative path
 * is already listed. Duplicates are found through an open-addressing table of indexes into
 * data.files, probed linearly from the path's hash and rebuilt at twice the size before passing
 * half full. Contact cards and links are added every time and never enter the table.
 */
#include "ChatFileList.h"

#include "ChatModel.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace ravel {

namespace {

// A power of two, as is every doubled size, so a hash masked by size minus one is a valid slot.
constexpr std::size_t kFirstSlots = 1024;

std::size_t slotOf(std::string_view relativePath)
{
    return std::hash<std::string_view>()(relativePath);
}

} // namespace

void ChatFileList::add(devdata_chat_data& data, const devdata_chat_attachment& attachment,
                       const std::string& contactNumber)
{
    constexpr std::string_view none;
    switch (attachment.fileType) {
    case DEVDATA_FILE_CONTACT:
        data.files.add(attachment.fileType, attachment.fileName, none, none, contactNumber);
        return;
    case DEVDATA_FILE_LINK:
        data.files.add(attachment.fileType, attachment.fileName, attachment.thumbnailRelativePath,
                       attachment.thumbnailLocalPath, attachment.content);
        return;
    case DEVDATA_FILE_AUDIO:
    case DEVDATA_FILE_VIDEO:
    case DEVDATA_FILE_IMAGE:
    case DEVDATA_FILE_STICKER:
    case DEVDATA_FILE_DOCUMENT:
    case DEVDATA_FILE_OTHER:
        // A file forwarded into several chats is listed once.
        if (*attachment.relativePath == '\0' || isListed(data.files, attachment.relativePath))
            return;
        data.files.add(attachment.fileType, attachment.fileName, attachment.relativePath, attachment.localPath, none);
        // The entry just added; its slot stores the index plus one, since 0 marks an empty slot.
        list(data.files, static_cast<std::uint32_t>(data.files.size() - 1));
        return;
    default:
        return;
    }
}

bool ChatFileList::isListed(const ChatFiles& files, std::string_view relativePath) const
{
    if (m_slots.empty())
        return false;
    const std::size_t mask = m_slots.size() - 1;
    // Ends at an empty slot, and one always exists because the table is kept at most half full.
    for (std::size_t slot = slotOf(relativePath) & mask; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        if (relativePath == files[m_slots[slot] - 1].relativePath())
            return true;
    }
    return false;
}

void ChatFileList::list(const ChatFiles& files, std::uint32_t index)
{
    // At most half full, so that a probe ends soon.
    if ((m_listed + 1) * 2 > m_slots.size()) {
        // The first add gives (0+1)*2 > 0, so 1024 slots; adding the 513th file gives (512+1)*2 =
        // 1026 > 1024, so 2048.
        std::vector<std::uint32_t> slots(std::max<std::size_t>(kFirstSlots, m_slots.size() * 2), 0);
        slots.swap(m_slots);
        for (const std::uint32_t slot : slots) {
            if (slot != 0)
                place(files, slot - 1);
        }
    }
    place(files, index);
    ++m_listed;
}

void ChatFileList::place(const ChatFiles& files, std::uint32_t index)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = slotOf(files[index].relativePath()) & mask;
    while (m_slots[slot] != 0)
        slot = (slot + 1) & mask;
    m_slots[slot] = index + 1;
}

} // namespace ravel
