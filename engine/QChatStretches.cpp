/*
 * Reads a chat in stretches by keying each read after the last message of the one before. The key
 * is taken before the stretch's rows are built, and the library's messages are released before
 * next returns, so only one stretch is held at a time.
 */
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
    if (!devdata_chat_read_messages(m_chat, m_afterDate, m_afterId.c_str(), m_limit, &askStopped, this)) {
        m_ended = true;
        // A read cut short by a stop is not a failure.
        m_failed = !m_stopped();
        return nullptr;
    }
    // With limit 500, a chat of 1000 messages reads 500, 500, then 0, and that last count ends it
    // with no rows.
    uint32_t count = 0;
    devdata_chat_get_message_count(m_chat, &count);
    // Fewer than asked for only at the chat's end.
    m_ended = count < m_limit;
    if (!m_ended && !takeLastKey(count)) {
        // The next stretch could not be placed.
        m_ended = true;
        m_failed = true;
        devdata_chat_release_messages(m_chat);
        return nullptr;
    }
    QWhatsappMessageNode* rows = count > 0 ? m_builder.parserMessages(m_chat, 0, count) : nullptr;
    devdata_chat_release_messages(m_chat);
    return rows;
}

bool QChatStretches::takeLastKey(uint32_t count)
{
    ChatMessage* last = nullptr;
    const char* id = nullptr;
    // An empty id counts as no key.
    if (count == 0 || !devdata_chat_get_message_index_at(m_chat, count - 1, &last) || !last
        || !devdata_message_get_id(last, &id) || !id || !*id || !devdata_message_get_real_date(last, &m_afterDate))
        return false;
    m_afterId = id;
    return true;
}

bool QChatStretches::askStopped(void* context) { return static_cast<QChatStretches*>(context)->m_stopped(); }
