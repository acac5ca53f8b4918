#include "QChatStretches.h"

#include "QWhatsappMessageNode.h"

#include <algorithm>

QChatStretches::QChatStretches(const QHeldChats& held, const QHeldChats::Chat& chat, uint32_t limit,
                               std::function<bool()> stopped)
    : m_paths(held.paths())
    , m_builder(m_paths, chat.options.quickMode, chat.options.datesWithSeconds, chat.options.category,
                chat.options.filterBit, stopped)
    , m_chat(chat.chat)
    , m_limit(std::max<uint32_t>(limit, 1))
    , m_stopped(std::move(stopped))
{
}

QChatStretches::~QChatStretches() { devdata_chat_release_messages(m_chat); }

QWhatsappMessageNode* QChatStretches::next()
{
    if (m_ended || m_stopped())
        return nullptr;
    uint32_t count = 0;
    devdata_chat_get_message_count(m_chat, &count);
    const uint32_t end = std::min(count, m_read + m_limit);
    if (m_read >= end) {
        m_ended = true;
        return nullptr;
    }
    QWhatsappMessageNode* rows = m_builder.parserMessages(m_chat, m_read, end);
    m_read = end;
    return rows;
}
