#include "ChatAppReader.h"

#include <algorithm>
#include <deque>
#include <future>

namespace ravel {

namespace {

// The query's parameters of a chat read again, numbered past any of a
// reader's own: the chat's key, then the keys of a stretch's rows.
constexpr int kChatParameter = 901;
constexpr int kFirstKeyParameter = 1001;
// The rows a query of a stretch asks for at most.
constexpr std::size_t kKeysPerQuery = 1024;
// The twins that read the first read's chats at once, beside the thread that keeps them.
constexpr std::size_t kChatReaders = 3;
// The messages of a chat a twin holds ahead of the keeper when the chats are not lent in stretches.
constexpr std::size_t kMessagesAhead = 4096;
// The messages a pass through the table holds before they are visited: their
// texts' blocks are made once a batch, not once a message.
constexpr std::size_t kMessagesPassedAtOnce = 512;

} // namespace

ChatAppReader::ChatAppReader(const ChatAppReader& other, Twin)
    : m_chats(other.m_chats)
    , m_chatless(other.m_chatless)
{
    m_lending.inOrder = other.m_lending.inOrder;
    m_database.openTwin(other.m_database);
    m_error = m_database.errorText();
}

std::string ChatAppReader::ReadingAgain::chatRows(const MessageKeys& messageKeys) const
{
    return chatless ? messageKeys.chatless : messageKeys.chat + " = ?1";
}

std::string ChatAppReader::ReadingAgain::selection(const MessageKeys& messageKeys) const
{
    if (wholeTable) {
        return part.last < part.first ? std::string()
                                      : " WHERE " + messageKeys.key + " BETWEEN ?" + std::to_string(kChatParameter)
                + " AND ?" + std::to_string(kChatParameter + 1);
    }
    std::string where = " WHERE "
        + (chatless ? messageKeys.chatless : messageKeys.chat + " = ?" + std::to_string(kChatParameter));
    if (!keys.empty()) {
        // Each key a seek in the chat's index: (chat, row key) served by it.
        where += " AND " + messageKeys.key + " IN (";
        for (std::size_t i = 0; i < keys.size(); ++i)
            where += (i == 0 ? "?" : ", ?") + std::to_string(kFirstKeyParameter + i);
        where += ")";
    }
    return where + " ORDER BY " + messageKeys.date + ", " + messageKeys.key;
}

void ChatAppReader::ReadingAgain::bind(SqlStatement& query) const
{
    if (wholeTable && part.first <= part.last) {
        query.bind(kChatParameter, part.first);
        query.bind(kChatParameter + 1, part.last);
    } else if (!chatless && !wholeTable) {
        query.bind(kChatParameter, chat);
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        query.bind(static_cast<int>(kFirstKeyParameter + i), keys[i]);
}

ChatAppReader::MessageKeys ChatAppReader::keysOf(const std::string& table, const std::string& chatColumn,
                                                 const std::string& dateColumn, const std::string& chatTable) const
{
    const std::string chat = m_database.column("m", table, chatColumn);
    return {chat, m_database.column("m", table, dateColumn), "m.Z_PK", table + " m", "m.Z_PK = ?2",
            chatlessRows(chat, chatTable)};
}

std::string ChatAppReader::chatlessRows(const std::string& chat, const std::string& chatTable)
{
    return "(" + chat + " IS NULL OR " + chat + " NOT IN (SELECT Z_PK FROM " + chatTable + "))";
}

bool ChatAppReader::startAgain(const devdata_chat& chat, ReadingAgain& again) const
{
    again.chatless = m_chatless && &chat == m_chatless;
    return again.chatless || m_chats.keyOf(&chat, again.chat);
}

bool ChatAppReader::readChatless(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop)
{
    const char* unmatched = "the messages cannot be matched with their chats.";
    ReadingAgain again;
    again.chatless = true;
    again.listsFiles = true;
    m_again = &again;
    const MessageKeys keys = messageKeys();
    SqlStatement any(m_database.handle(), "SELECT 1 FROM " + keys.from + " WHERE " + keys.chatless + " LIMIT 1");
    bool read = any.isValid() || fail(unmatched);
    const bool found = read && any.step();
    read = read && (!any.failed() || failReading(any, unmatched));
    if (read && found) {
        auto chat = std::make_unique<devdata_chat>();
        chat->id = DEVDATA_CHATLESS_CHAT_ID;
        chat->name = DEVDATA_CHATLESS_CHAT_NAME;
        // Its messages' senders are many: named each as in a group.
        chat->group = true;
        m_chatless = chat.get();
        data.chats.push_back(std::move(chat));
        read = readMessages(files, data, stop) && !stop.stopped();
    }
    m_again = nullptr;
    return read;
}

bool ChatAppReader::loadOrder(const devdata_chat& chat, const ReadingAgain& again, const ReadStop& stop)
{
    if (m_order.chat == &chat)
        return true;
    m_order = ChatOrder();
    const MessageKeys keys = messageKeys();
    SqlStatement rows(m_database.handle(), "SELECT " + keys.key + " FROM " + keys.from + " WHERE "
                                               + again.chatRows(keys) + " ORDER BY " + keys.date + ", " + keys.key);
    if (!rows.isValid())
        return fail("the chat's messages cannot be listed.");
    if (!again.chatless)
        rows.bind(1, again.chat);
    std::vector<std::int64_t> order;
    while (rows.step()) {
        if ((order.size() & 0x3ff) == 0x3ff && stop.stopped())
            return false;
        // A row joined twice (a link row doubled) comes right after its twin: listed once.
        if (order.empty() || order.back() != rows.integer(0))
            order.push_back(rows.integer(0));
    }
    if (rows.failed())
        return failReading(rows, "the chat's messages cannot be listed.");
    m_order.chat = &chat;
    m_order.keys = std::move(order);
    return true;
}

bool ChatAppReader::positionAfter(const std::string& id, const ReadingAgain& again, std::size_t& position)
{
    // A caller reading on starts where the last stretch ended.
    if (!m_order.lastId.empty() && id == m_order.lastId) {
        position = m_order.next;
        return true;
    }
    const MessageKeys keys = messageKeys();
    SqlStatement row(m_database.handle(), "SELECT " + keys.key + " FROM " + keys.from + " WHERE " + keys.idMatch
                                              + " AND " + again.chatRows(keys));
    if (!row.isValid())
        return false;
    if (!again.chatless)
        row.bind(1, again.chat);
    row.bind(2, id);
    if (!row.step())
        return false;
    const std::vector<std::int64_t>& order = m_order.keys;
    const auto found = std::find(order.begin(), order.end(), row.integer(0));
    if (found == order.end())
        return false;
    position = static_cast<std::size_t>(found - order.begin()) + 1;
    return true;
}

bool ChatAppReader::readAgain(const ChatAppFiles& files, devdata_chat_data& data, devdata_chat& chat,
                              const std::string& afterId, std::uint32_t limit, const ReadStop& stop)
{
    chat.releaseMessages();
    m_failedForLackOfSpace = false;
    ReadingAgain again;
    m_again = &again;
    bool read = startAgain(chat, again);
    if (read && limit == 0 && afterId.empty()) {
        // The whole chat in one query, as the first read gave it.
        read = readMessages(files, data, stop) && !stop.stopped();
    } else {
        std::size_t position = 0;
        read = read && loadOrder(chat, again, stop) && (afterId.empty() || positionAfter(afterId, again, position));
        // Rows that make no message (a text without its words) leave a
        // stretch short: the rows after them are read until it is full.
        while (read && position < m_order.keys.size() && (limit == 0 || chat.messages.size() < limit)) {
            std::size_t rows = std::min(kKeysPerQuery, m_order.keys.size() - position);
            if (limit > 0)
                rows = std::min<std::size_t>(rows, limit - chat.messages.size());
            const auto first = m_order.keys.begin() + static_cast<std::ptrdiff_t>(position);
            again.keys.assign(first, first + static_cast<std::ptrdiff_t>(rows));
            read = readMessages(files, data, stop) && !stop.stopped();
            position += rows;
        }
        m_order.next = position;
        m_order.lastId = read && !chat.messages.empty() ? chat.messages.back().id : std::string();
    }
    m_again = nullptr;
    if (!read) {
        chat.releaseMessages();
        return false;
    }
    ChatText::showNul(chat);
    return true;
}

bool ChatAppReader::handOn(Stretches& stretches, devdata_chat& chat)
{
    if (stretches.refused.load()) {
        chat.releaseMessages();
        return false;
    }
    std::unique_ptr<devdata_chat> stretch = stretchOf(chat);
    chat.messages.reserve(stretches.limit);
    stretches.refused = !(*stretches.stretchRead)(std::move(stretch));
    return !stretches.refused.load();
}

std::unique_ptr<devdata_chat> ChatAppReader::stretchOf(devdata_chat& chat)
{
    std::unique_ptr<devdata_chat> stretch = chat.stretch();
    stretch->swapMessages(chat);
    ChatText::showNul(*stretch);
    return stretch;
}

bool ChatAppReader::readAgainInStretches(const ChatAppFiles& files, devdata_chat_data& data, devdata_chat& chat,
                                         std::uint32_t limit, const StretchRead& stretchRead, const ReadStop& stop)
{
    chat.releaseMessages();
    m_failedForLackOfSpace = false;
    ReadingAgain again;
    Stretches stretches;
    stretches.limit = std::max<std::uint32_t>(limit, 1);
    stretches.stretchRead = &stretchRead;
    // A refused stretch ends the rows' reading as a stop does.
    const ReadStop handedOn([&] { return !stop.stopped() && !stretches.refused.load(); });
    bool read = startAgain(chat, again);
    if (read) {
        chat.messages.reserve(stretches.limit);
        m_again = &again;
        m_stretches = &stretches;
        read = readMessages(files, data, handedOn) && !handedOn.stopped();
        m_again = nullptr;
        m_stretches = nullptr;
    }
    read = read && (chat.messages.empty() || handOn(stretches, chat));
    chat.releaseMessages();
    return read;
}

bool ChatAppReader::readThroughAgain(const ChatAppFiles& files, devdata_chat_data& data,
                                     const std::unordered_set<const devdata_chat*>& chats, const MessageVisit& visit,
                                     const ReadStop& stop, const PassPart& part)
{
    m_failedForLackOfSpace = false;
    if (!readsThroughAgain())
        return fail("its messages cannot be read in one pass.");
    ReadingAgain again;
    again.wholeTable = true;
    again.part = part;
    Passing passing{chats, visit, stop, part, {}, {}, {}, {}, {}, false};
    passing.holding.messagesRead = true;
    passing.sketched.messagesRead = true;
    passing.of.reserve(kMessagesPassedAtOnce);
    const ReadStop going([&] { return !stop.stopped() && !passing.ended; });
    m_again = &again;
    m_passing = &passing;
    bool read = readMessages(files, data, going) && !going.stopped();
    m_again = nullptr;
    m_passing = nullptr;
    read = read && passing.visitHeld();
    passing.holding.releaseMessages();
    passing.sketched.releaseMessages();
    return read;
}

void ChatAppReader::passOn(FinishedMessage& finished, devdata_chat_data& data)
{
    if (!finished.chat || m_passing->ended)
        return;
    placeMessage(m_passing->holding, std::move(finished.message), m_passing->shared(finished.sender, data),
                 m_passing->shared(finished.avatar, data));
    m_passing->of.push_back(finished.chat);
    if (m_passing->of.size() >= kMessagesPassedAtOnce)
        m_passing->visitHeld();
}

bool ChatAppReader::sifted(FinishedMessage& finished)
{
    if (!finished.chat)
        return false;
    devdata_chat& sketched = m_passing->sketched;
    placeMessage(sketched, std::move(finished.message), nullptr, nullptr);
    const bool whole = (*m_passing->part.sift)(*finished.chat, sketched, 0);
    sketched.messages.clear();
    sketched.texts.reuse();
    return whole;
}

bool ChatAppReader::messageKeyRange(std::int64_t& first, std::int64_t& last)
{
    const MessageKeys keys = messageKeys();
    // Each apart: min() and max() in one query scan the whole table.
    SqlStatement range(m_database.handle(), "SELECT (SELECT min(" + keys.key + ") FROM " + keys.from + "), (SELECT max("
                                                + keys.key + ") FROM " + keys.from + ")");
    if (!range.isValid() || !range.step())
        return fail("the message table cannot be read.");
    first = range.integer(0);
    last = range.isNull(1) ? first - 1 : range.integer(1);
    return true;
}

const std::string* ChatAppReader::Passing::shared(const std::string& name, devdata_chat_data& data)
{
    const auto known = names.find(name);
    return known != names.end() ? known->second : names.emplace(name, data.shared(name)).first->second;
}

bool ChatAppReader::Passing::visitHeld()
{
    std::unique_lock<std::mutex> lock;
    if (part.visiting)
        lock = std::unique_lock<std::mutex>(*part.visiting);
    for (std::size_t i = 0; i < of.size() && !ended; ++i) {
        ended = stop.stopped();
        if (ended || past.count(of[i]) != 0)
            continue;
        // Passed by in another part: this one makes no more of it either.
        if (part.passedBy && part.passedBy->count(of[i]) != 0) {
            past.insert(of[i]);
            continue;
        }
        const Visit next = visit(*of[i], holding, i);
        ended = next == Visit::End;
        if (next == Visit::PastChat) {
            past.insert(of[i]);
            if (part.passedBy)
                part.passedBy->insert(of[i]);
        }
    }
    of.clear();
    // The room of the messages and of their texts is kept for the next batch.
    holding.messages.clear();
    holding.texts.reuse();
    return !ended;
}

bool ChatAppReader::readMessagesOfChats(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop)
{
    if (!chatsInOrder() || m_dropsMessages || m_again)
        return readMessages(files, data, stop);
    std::vector<std::unique_ptr<ChatAppReader>> twins;
    while (twins.size() < kChatReaders) {
        std::unique_ptr<ChatAppReader> made = twin();
        if (!made)
            break;
        twins.push_back(std::move(made));
    }
    if (twins.empty())
        return readMessages(files, data, stop);
    const std::vector<std::int64_t> keys = m_chats.keysInOrder();
    // A twin ahead holds about a stretch: a chat lent in stretches is never held whole.
    ChatHandOver handOver(keys.size(), m_lending.lendsStretches() ? m_lending.stretchLimit : kMessagesAhead);
    // The twins end at their next row once the keeper has ended.
    const ReadStop twinsStop([&] { return !stop.stopped() && !handOver.ended(); });
    // Kept until the keeper is done: it counts what each reader holds.
    std::deque<ChatHandOver::Reader> handing;
    std::vector<std::future<std::size_t>> readers;
    std::size_t chat = 0;
    try {
        for (const std::unique_ptr<ChatAppReader>& twin : twins) {
            handing.emplace_back(handOver);
            readers.push_back(std::async(std::launch::async, [&, reader = twin.get(), side = &handing.back()] {
                return reader->readHandedOut(files, data, *side, keys, twinsStop);
            }));
        }
        devdata_chat* reading = nullptr;
        ChatHandOver::Batch batch;
        for (; chat < keys.size(); ++chat) {
            while (handOver.take(chat, batch, stop)) {
                // As the single query's keeper.
                for (FinishedMessage& finished : batch)
                    keepChatAfterChat(finished, data, reading);
            }
            if (!handOver.wasRead(chat))
                break;
        }
    } catch (...) {
        // Readers waiting to hand on go on and end before their futures are let go.
        handOver.end();
        throw;
    }
    handOver.end();
    const bool read = chat == keys.size();
    for (std::size_t i = 0; i < readers.size(); ++i) {
        if (readers[i].get() == chat && !read && !stop.stopped())
            failAs(*twins[i]);
    }
    return read;
}

std::size_t ChatAppReader::readHandedOut(const ChatAppFiles& files, devdata_chat_data& data,
                                         ChatHandOver::Reader& handing, const std::vector<std::int64_t>& keys,
                                         const ReadStop& stop)
{
    askWhileReadingAgain(stop);
    ReadingAgain again;
    m_again = &again;
    m_handing = &handing;
    std::size_t chat = keys.size();
    bool read = true;
    try {
        while (read && handing.nextChat(chat)) {
            again.chat = keys[chat];
            read = readMessages(files, data, stop) && !stop.stopped();
            handing.chatDone(read);
        }
    } catch (...) {
        // The keeper waiting for the chat learns it failed.
        handing.chatDone(false);
        throw;
    }
    m_again = nullptr;
    m_handing = nullptr;
    return read ? keys.size() : chat;
}

void ChatAppReader::failAs(const ChatAppReader& twin)
{
    m_error = twin.m_error;
    m_failedOnThisComputer = twin.m_failedOnThisComputer;
    m_failedForLackOfSpace = twin.m_failedForLackOfSpace;
    m_foundUnknownVersion = twin.m_foundUnknownVersion;
}

} // namespace ravel
