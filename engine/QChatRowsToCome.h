#pragma once

#include "QHeldChats.h"
#include "QOutlineFiles.h"
#include "QWhatsappMessageNode.h"

#include <memory>

// The child a chat read later holds in the preview in place of its days until
// they are read (QChatTreeLoad): it counts as the chat's rows, all ticked or
// none (QTreeNode::setStandsForFiles), with their attachments' files and
// sizes, and knows where they are read again, holding the scan's chats (and
// their parse results) while it lives.
class QChatRowsToCome : public QWhatsappMessageNode
{
public:
    QChatRowsToCome(std::shared_ptr<const QHeldChats> held, const QHeldChats::Chat& chat, QOutlineFiles files);
    ~QChatRowsToCome() override;

    // The chat's child standing for its rows; null once they are read.
    static QChatRowsToCome* of(const QTreeNode& chat);

    bool standsForFiles() const override { return true; }

    const std::shared_ptr<const QHeldChats>& held() const { return m_held; }
    const QHeldChats::Chat& chat() const { return m_chat; }
    // The files of the rows' attachments, whose bytes are its size.
    const QOutlineFiles& files() const { return m_files; }

private:
    const std::shared_ptr<const QHeldChats> m_held;
    const QHeldChats::Chat m_chat;
    const QOutlineFiles m_files;
};
