/*
 * Collects each chat's message order as rows arrive in table order, then sorts every chat's
 * messages in place once reading ends. rowsOf finds or adds a chat's Rows through m_positions, and
 * m_last short-cuts the common case of a row from the same chat as the one before. kept records
 * the order beside a message the caller has already put into the chat, along with any contact
 * number by that message's position. sortEach runs after the last kept: it drops the look-ups,
 * orders the chats by key, and sorts and hands on each chat in turn.
 */
#include "ChatsInTableOrder.h"

#include <algorithm>
#include <numeric>

namespace ravel {

ChatsInTableOrder::Rows& ChatsInTableOrder::rowsOf(devdata_chat& chat)
{
    // m_last points into m_rows, so it stays valid only until the next emplace_back; that is why
    // it is set again below after any growth.
    if (m_last && m_last->chat == &chat)
        return *m_last;
    // emplace inserts the next index only for a chat not seen before; for a known chat
    // found.second is false and found.first still gives its index.
    const auto found = m_positions.emplace(&chat, m_rows.size());
    if (found.second) {
        m_rows.emplace_back();
        Rows& rows = m_rows.back();
        rows.chat = &chat;
        m_chats.keyOf(&chat, rows.key);
        // As much room as the reader made for the chat's messages.
        rows.orders.reserve(chat.messages.capacity());
    }
    m_last = &m_rows[found.first->second];
    return *m_last;
}

void ChatsInTableOrder::kept(devdata_chat& chat, const MessageOrder& order, std::string& contactNumber)
{
    Rows& rows = rowsOf(chat);
    if (!contactNumber.empty())
        rows.numbers.emplace(rows.orders.size(), std::move(contactNumber));
    // The number is keyed by the size before this push, which is the index this order and its
    // message take.
    rows.orders.push_back(order);
}

bool ChatsInTableOrder::sortEach(const ReadStop& stop, const Sorted& sorted)
{
    m_last = nullptr;
    m_positions.clear();
    // The look-ups are cleared first because sorting moves the Rows that m_positions and m_last
    // refer to.
    std::sort(m_rows.begin(), m_rows.end(), [](const Rows& a, const Rows& b) { return a.key < b.key; });
    for (Rows& rows : m_rows) {
        if (stop.stopped())
            return false;
        sort(rows, sorted);
        // Its order is done with: only the chat's messages stay.
        rows = Rows();
    }
    return true;
}

void ChatsInTableOrder::sort(Rows& rows, const Sorted& sorted) const
{
    std::vector<std::size_t> order(rows.orders.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // order[i] ends up as the kept position of the message that belongs at i; stable_sort leaves
    // messages that compare equal in the order they were read.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return rows.orders[a].before(rows.orders[b], m_values);
    });
    ContactNumbers numbers;
    // Numbers are re-keyed from kept to sorted position: with order[2] == 5, a number kept at 5
    // becomes the number at 2. The loop ends once every number is moved.
    for (std::size_t i = 0; i < order.size() && numbers.size() < rows.numbers.size(); ++i) {
        const auto number = rows.numbers.find(order[i]);
        if (number != rows.numbers.end())
            numbers.emplace(i, std::move(number->second));
    }
    // In place, cycle by cycle (a long chat's messages are not held twice):
    // position i takes the message at order[i], and is marked done.
    std::vector<devdata_chat_message>& messages = rows.chat->messages;
    // With order {2,0,1}: held takes message 0, then 0 gets 2, 2 gets 1, and 1 gets held, giving
    // the old messages 2, 0, 1.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        devdata_chat_message held = std::move(messages[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            messages[at] = std::move(messages[from]);
            order[at] = at;
            at = from;
        }
        messages[at] = std::move(held);
        order[at] = at;
    }
    sorted(*rows.chat, numbers);
}

} // namespace ravel
