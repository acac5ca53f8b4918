#pragma once

// The messages of a first read whose rows come in their table's own order, as
// the check reads them: each is kept in its chat as it comes, with its place
// in the chat's order, and each chat is sorted once every row is read, so that
// it holds what a read ordered by chat, date and row key gives. Reading the
// table in its order costs what the check does; asking SQLite for the rows by
// chat walks the chat's index with a look-up of the table a row.

#include "ChatIndex.h"
#include "MessageOrder.h"
#include "ReadStop.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ravel {

class ChatsInTableOrder
{
public:
    // A sorted chat's contact card numbers by the position of their message.
    using ContactNumbers = std::unordered_map<std::size_t, std::string>;
    using Sorted = std::function<void(devdata_chat&, const ContactNumbers&)>;

    explicit ChatsInTableOrder(const ChatIndex& chats) : m_chats(chats) {}

    // Where the reading thread keeps the dates held as text; no other thread
    // reads them before sortEach().
    MessageOrder::Values& values() { return m_values; }
    // The message last put into chat's messages: its order, and the number of
    // its contact card (taken) for the files list.
    void kept(devdata_chat& chat, const MessageOrder& order, std::string& contactNumber);
    // Sorts each chat that was given messages, in the order of their keys, and
    // hands it to sorted(); false once stop is set (asked between chats).
    bool sortEach(const ReadStop& stop, const Sorted& sorted);

private:
    struct Rows
    {
        std::int64_t key = 0;
        devdata_chat* chat = nullptr;
        std::vector<MessageOrder> orders;  // beside the chat's messages, one each
        ContactNumbers numbers;            // by the message's position as kept
    };

    Rows& rowsOf(devdata_chat& chat);
    void sort(Rows& rows, const Sorted& sorted) const;

    const ChatIndex& m_chats;
    MessageOrder::Values m_values;
    std::vector<Rows> m_rows;
    std::unordered_map<const devdata_chat*, std::size_t> m_positions;
    Rows* m_last = nullptr;
};

} // namespace ravel
