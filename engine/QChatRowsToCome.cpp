/*
 * Makes the child that stands for a chat's unread rows, sized by its attachments' files, and finds
 * it again as a chat node's only child.
 */
#include "QChatRowsToCome.h"

QChatRowsToCome::QChatRowsToCome(std::shared_ptr<const QHeldChats> held, const QHeldChats::Chat& chat,
                                 QOutlineFiles files)
    : QWhatsappMessageNode(std::string())
    , m_held(std::move(held))
    , m_chat(chat)
    , m_files(std::move(files))
{
    setStandsForFiles(chat.rows);
    setFileSize(m_files.bytes());
    setDataCategory(chat.options.category);
    setFilterCategory(chat.options.filterBit);
}

QChatRowsToCome::~QChatRowsToCome() = default;

QChatRowsToCome* QChatRowsToCome::of(const QTreeNode& chat)
{
    // A chat with more children, or whose only child stands for no files, has none.
    QTreeNode* first = chat.getChildrenCount() == 1 ? chat.getChildren(0) : nullptr;
    return first && first->standsForFiles() ? dynamic_cast<QChatRowsToCome*>(first) : nullptr;
}
