#include "ChatAppReader.h"

namespace ravel {

namespace {

// The query's parameters of a chat read again, numbered past any of a reader's own.
enum Parameter { kChat = 901, kFromStart, kAfter, kLimit };

std::string parameter(Parameter number)
{
    return "?" + std::to_string(number);
}

} // namespace

void ChatAppReader::ReadingAgain::bind(SqlStatement& query) const
{
    query.bind(kChat, chat);
    query.bind(kFromStart, std::int64_t(fromStart ? 1 : 0));
    query.bind(kAfter, after);
    query.bind(kLimit, limit);
}

ChatAppReader::MessageKeys ChatAppReader::keysOf(const std::string& table, const std::string& chatColumn,
                                                 const std::string& dateColumn) const
{
    const std::string chat = m_database.column("m", table, chatColumn);
    return {chat, m_database.column("m", table, dateColumn), "m.Z_PK", table + " m",
            "m.Z_PK = ?2 AND " + chat + " = ?1"};
}

std::string ChatAppReader::rowsAfter(const MessageKeys& keys)
{
    // The chat's order puts rows without a date first, as SQLite orders NULL;
    // rows of one date follow their keys.
    const std::string after = parameter(kAfter);
    const std::string afterDate = "(SELECT " + keys.date + " FROM " + keys.table + " WHERE " + keys.key + " = " + after
        + ")";
    return " WHERE " + keys.chat + " = " + parameter(kChat) + " AND (" + parameter(kFromStart) + " = 1 OR CASE WHEN "
        + afterDate + " IS NULL THEN " + keys.date + " IS NOT NULL OR " + keys.key + " > " + after + " ELSE "
        + keys.date + " > " + afterDate + " OR (" + keys.date + " = " + afterDate + " AND " + keys.key + " > " + after
        + ") END) ORDER BY " + keys.date + ", " + keys.key + " LIMIT " + parameter(kLimit);
}

bool ChatAppReader::keyOfId(const std::string& id, std::int64_t chat, std::int64_t& key)
{
    const MessageKeys keys = messageKeys();
    SqlStatement row(m_database.handle(), "SELECT " + keys.key + " FROM " + keys.table + " WHERE " + keys.idMatch);
    if (!row.isValid())
        return false;
    row.bind(1, chat);
    row.bind(2, id);
    if (!row.step())
        return false;
    key = row.integer(0);
    return true;
}

bool ChatAppReader::readAgain(const ChatAppFiles& files, devdata_chat_data& data, devdata_chat& chat,
                              const std::string& afterId, std::uint32_t limit, const ReadStop& stop)
{
    chat.messages.clear();
    ReadingAgain again;
    bool read = m_chats.keyOf(&chat, again.chat);
    if (read && !afterId.empty()) {
        read = keyOfId(afterId, again.chat, again.after);
        again.fromStart = false;
    }
    m_again = &again;
    // Rows that make no message (a text without its words) count against
    // SQLite's limit: the rest is asked for after the last row, until the
    // chat has its messages or its rows end.
    while (read) {
        again.rows = 0;
        if (limit > 0)
            again.limit = static_cast<std::int64_t>(limit) - static_cast<std::int64_t>(chat.messages.size());
        read = readMessages(files, data, stop) && !stop.stopped();
        if (limit == 0 || again.rows < static_cast<std::size_t>(again.limit) || chat.messages.size() >= limit)
            break;
        again.fromStart = false;
        again.after = again.last;
    }
    m_again = nullptr;
    if (!read) {
        std::vector<devdata_chat_message>().swap(chat.messages);
        return false;
    }
    ChatText::showNul(chat);
    return true;
}

} // namespace ravel
