#pragma once

// Reads one chat app's data out of an open plain backup. One subclass per
// app; ChatAppCatalog knows which one serves which category.

#include "AppDatabase.h"
#include "ChatFileList.h"
#include "ChatHandOver.h"
#include "ChatIndex.h"
#include "ChatLending.h"
#include "ChatsInTableOrder.h"
#include "ChatModel.h"
#include "ChatText.h"
#include "FinishedMessage.h"
#include "MessageDate.h"
#include "ReadStop.h"
#include "RowPipeline.h"
#include "SqlDatabase.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ravel {

class ChatAppFiles;

class ChatAppReader
{
public:
    virtual ~ChatAppReader() = default;

    // Fills data from the app's files; stops early (returning false) once stop
    // is stopped. False with errorText() when the app's data cannot be read.
    virtual bool read(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop) = 0;
    // After a whole read() of data: chat's messages read again into it (what
    // it held let go), through the same query and decoding, restricted to the
    // chat and to those after the message of id afterId (all when empty) in
    // the chat's order (by date as stored, then row key), limit of them (0:
    // all; fewer at the chat's end). False, the chat holding nothing, when
    // stopped, when afterId is no message of the chat or the database cannot
    // be read.
    bool readAgain(const ChatAppFiles& files, devdata_chat_data& data, devdata_chat& chat, const std::string& afterId,
                   std::uint32_t limit, const ReadStop& stop);
    // Given the next stretch of a chat's messages read again, as a chat of its
    // own (the chat's fields, those messages, no result); false ends the read.
    using StretchRead = std::function<bool(std::unique_ptr<devdata_chat>)>;
    // readAgain of the whole chat, through one query, its messages handed to
    // stretchRead limit at a time (the last stretch fewer) on the thread that
    // keeps them: a chat of any length costs what its stretches in hand do.
    // False as readAgain, or once stretchRead said false.
    bool readAgainInStretches(const ChatAppFiles& files, devdata_chat_data& data, devdata_chat& chat,
                              std::uint32_t limit, const StretchRead& stretchRead, const ReadStop& stop);
    // Whether readThroughAgain reads this reader's chats: its message query
    // needs nothing of a chat to read them all in the table's own order.
    virtual bool readsThroughAgain() const { return false; }
    // What readThroughAgain's visitor says of each message: read on, read on
    // past the rest of its chat's, or end the read.
    enum class Visit { On, PastChat, End };
    // A message of chat read through again: message index of holding, which
    // holds it only for the call.
    using MessageVisit = std::function<Visit(devdata_chat& chat, const devdata_chat& holding, std::size_t index)>;
    // A message of chat read through again made only in part (its text, its
    // attachment with no file on this computer looked up, no sender, no
    // date): message index of holding, held only for the call. True: the
    // message is made whole and visited. Asked on the part's thread, without
    // the visits' lock.
    using MessageSift = std::function<bool(devdata_chat& chat, const devdata_chat& holding, std::size_t index)>;
    // After a whole read() of data: the messages of chats read again through
    // one pass over the message table in its own order, no index, each made
    // as readAgain makes it and handed to visit on this thread, a chat's in
    // no particular order; the others are not made. A table of any size
    // costs a few hundred messages held. False as readAgain, or once visit
    // said End.
    // A part of a pass that readers of their own read at once: the rows of
    // row keys first to last (every row when last < first), the lock that
    // makes their visits one at a time, the chats passed by, under it, and
    // the sift of the messages made in part (null: each is made whole).
    struct PassPart
    {
        std::int64_t first;
        std::int64_t last;
        std::mutex* visiting;
        std::unordered_set<const devdata_chat*>* passedBy;
        const MessageSift* sift;
    };
    bool readThroughAgain(const ChatAppFiles& files, devdata_chat_data& data,
                          const std::unordered_set<const devdata_chat*>& chats, const MessageVisit& visit,
                          const ReadStop& stop, const PassPart& part);
    // The least and greatest row key of the message table, for its parts;
    // false when it cannot be read.
    bool messageKeyRange(std::int64_t& first, std::int64_t& last);
    // The stop SQLite asks while a chat is read again (the read's stop is gone by then).
    void askWhileReadingAgain(const ReadStop& stop) { m_database.askWhileReading(stop); }
    // Once read() has its chats: a reader of the same chats on a connection
    // of its own to the same database, to read other chats at the same time;
    // null where the reader has none or no connection can be had. It lives
    // no longer than this one, and may be made while this one reads.
    virtual std::unique_ptr<ChatAppReader> twin() const { return nullptr; }
    // The check's reading: every row of every table read() reads, through the
    // same queries and row decoding, each message row dropped once decoded, so
    // that a database of any size is read in the memory of a few rows. The
    // messages are read in their table's own order, not sorted into chats:
    // the read counts only once the consistency check has found every index
    // to agree with its table, so any order reads the same rows, and this one
    // costs no sort.
    bool readThrough(const ChatAppFiles& files, const ReadStop& stop)
    {
        m_dropsMessages = true;
        devdata_chat_data chats;
        return read(files, chats, stop);
    }

    // Where each chat of what read() fills goes once all its messages are
    // read: a reader that reads them chat by chat passes each on as it goes
    // (a long one in stretches, when asked), the rest come with chatsRead().
    // With lending.inOrder read() asks for the messages in their chats' order
    // even where the reader would read its table in the table's order.
    void lendChats(ChatLending lending) { m_lending = std::move(lending); }
    // After a whole read(): every chat of data not passed on yet.
    void chatsRead(devdata_chat_data& data)
    {
        for (const std::unique_ptr<devdata_chat>& chat : data.chats)
            chatRead(*chat);
    }

    // After a whole read(): every file is listed in the result, and a chat
    // read again lists none, so the index of those listed goes.
    void forgetListedFiles() { m_files = ChatFileList(); }

    const std::string& errorText() const { return m_error; }
    // The last read failed on this computer (a copy of a database could not
    // be made) or was stopped, not because of the backup.
    bool failedOnThisComputer() const { return m_failedOnThisComputer; }
    // That failure was a full disk where the copy goes.
    bool failedForLackOfSpace() const { return m_failedForLackOfSpace; }
    // The last read found a database SQLite reads soundly that lacks a table
    // or column this reader needs: a version of the app it cannot read.
    bool foundUnknownVersion() const { return m_foundUnknownVersion; }

protected:
    ChatAppReader() = default;
    // For twin(): what reading chats again needs of other (its chats by key,
    // the order it reads in), and a connection of its own; connected() tells
    // whether it was had.
    struct Twin
    {
    };
    ChatAppReader(const ChatAppReader& other, Twin);
    bool connected() const { return m_database.handle() != nullptr && m_error.empty(); }

    // How a reader's message query keys a chat's messages, for reading one
    // chat again: expressions over the message table's alias m, whose row
    // key is the query's first column.
    struct MessageKeys
    {
        std::string chat;   // the chat's key
        std::string date;   // the date as stored, the first of the chat's order
        std::string key;    // the row key, the second
        // The message table with its alias and what chat needs: "ZWAMESSAGE m".
        std::string from;
        // Finds the row of message id ?2, whatever its chat.
        std::string idMatch;
        // Finds the rows whose chat the chat table does not hold.
        std::string chatless;
    };
    virtual MessageKeys messageKeys() const = 0;
    // The keys of a message table whose rows name their chat of chatTable in
    // chatColumn and whose message ids are their row keys.
    MessageKeys keysOf(const std::string& table, const std::string& chatColumn, const std::string& dateColumn,
                       const std::string& chatTable) const;
    // The rows keys.chat names no chat of chatTable by: NULL, or a key the table lacks.
    static std::string chatlessRows(const std::string& chat, const std::string& chatTable);
    // Once the chats' messages are read: those whose chat is missing, read
    // into one chat of their own at the end of data (DEVDATA_CHATLESS_CHAT_ID),
    // rather than lost; none when there are none.
    bool readChatless(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop);
    // Whether the rows being read are those readChatless() reads: for a
    // reader whose messageKeys() then joins otherwise.
    bool readingChatless() const { return m_again && m_again->chatless; }
    // The reader's readMessages(), which orders its rows by messageSelection().
    virtual bool readMessages(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop) = 0;
    // readMessages(); for the first read in the chats' order by a reader with
    // twins, several chats read at once instead, each by a twin through its
    // own query as reading it again does, and kept on this thread in the
    // order of the chats' keys, as one query ordered by chat gives them.
    bool readMessagesOfChats(const ChatAppFiles& files, devdata_chat_data& data, const ReadStop& stop);

    // Where a reader hands each message row it decoded, with the row's chat.
    template <typename Row>
    using MessageSink = std::function<void(Row&, devdata_chat&)>;

    // make (which makes a message of the row and keeps it) for read(); a sink
    // that drops the row for readThrough().
    template <typename Row>
    MessageSink<Row> messageSink(MessageSink<Row> make) const
    {
        return m_dropsMessages ? MessageSink<Row>([](Row&, devdata_chat&) {}) : make;
    }

    // Puts a finished message into its chat, and its file among the files of
    // the result. contactNumber is the number of a contact card attachment.
    // A chat read again lists its files no more: the result's list has them.
    void keepMessage(devdata_chat& chat, MadeMessage&& message, devdata_chat_data& data,
                     const std::string& sender, const std::string& avatar = std::string(),
                     const std::string& contactNumber = std::string())
    {
        placeMessage(chat, std::move(message), data, sender, avatar);
        if (!m_again || m_again->listsFiles)
            listFile(chat.messages.back(), data, contactNumber);
    }

    void listFile(const devdata_chat_message& message, devdata_chat_data& data, const std::string& contactNumber)
    {
        if (message.attachment)
            m_files.add(data, *message.attachment, contactNumber);
    }

    // The message's texts, made fit to leave the library, and attachment are
    // copied into the chat's blocks; message keeps its strings' room for the
    // next one made.
    void placeMessage(devdata_chat& chat, MadeMessage&& message, devdata_chat_data& data,
                      const std::string& sender, const std::string& avatar)
    {
        placeMessage(chat, std::move(message), data.shared(sender), data.shared(avatar));
    }
    // The same with its sender's and picture's shared names.
    void placeMessage(devdata_chat& chat, MadeMessage&& message, const std::string* sender, const std::string* avatar)
    {
        ChatText::showNul(message.text);
        chat.keep(message, sender, avatar);
        if (m_stretches && chat.messages.size() >= m_stretches->limit)
            handOn(*m_stretches, chat);
    }

    // A chat passed on is read elsewhere: nothing is added to it any more.
    void keepMessage(FinishedMessage& finished, devdata_chat_data& data)
    {
        if (finished.chat && (m_again || !finished.chat->messagesRead))
            keepMessage(*finished.chat, std::move(finished.message), data, finished.sender, finished.avatar,
                        finished.contactNumber);
    }

    // The chat's messages are all read: its name is made fit to leave the
    // library and it is passed on, once.
    void chatRead(devdata_chat& chat)
    {
        if (chat.messagesRead)
            return;
        chat.messagesRead = true;
        ChatText::showNul(chat);
        if (m_lending.chatRead)
            m_lending.chatRead(chat);
    }

    // A chat read in its order lent in stretches: its messages go on once
    // they fill one.
    void lendFullStretch(devdata_chat& chat)
    {
        if (m_lending.lendsStretches() && chat.messages.size() >= m_lending.stretchLimit)
            m_lending.stretchRead(chat, stretchOf(chat));
    }

    // Keeps a message of chats that come one after another: the chat before
    // it (reading) is passed on as the next one starts, a long one's messages
    // lent as they fill a stretch.
    void keepChatAfterChat(FinishedMessage& finished, devdata_chat_data& data, devdata_chat*& reading)
    {
        if (!finished.chat)
            return;
        if (finished.chat != reading) {
            if (reading)
                chatRead(*reading);
            reading = finished.chat;
        }
        keepMessage(finished, data);
        lendFullStretch(*finished.chat);
    }

    // " ORDER BY <terms>" for read() (terms: by chat, then as keys orders a
    // chat); nothing for readThrough(); for readAgain(), the rows of one chat,
    // or those of some of its keys, in the chat's order (bound by forEachMessage).
    std::string messageSelection(const std::string& terms, const MessageKeys& keys) const
    {
        const std::string tableOrder = tableOrderSelection(keys);
        return m_again || m_dropsMessages ? tableOrder : " ORDER BY " + terms;
    }

    // The same for a reader that reads the table in its own order and sorts
    // each chat's rows itself (forEachMessageMade's RowOrder::tableOrder).
    std::string tableOrderSelection(const MessageKeys& keys) const
    {
        return m_again ? m_again->selection(keys) : std::string();
    }

    bool chatsInOrder() const { return m_lending.inOrder; }

    // How a reader's date column counts time.
    enum class DateUnit { AppleSeconds, UnixMilliseconds };

    // The date in column, counted in unit: a number, or ISO 8601 text as a
    // version of the app that keeps dates as text writes them. Any other
    // value (words, bytes, a date no calendar reaches) is kept aside, and the
    // read of the messages ends as another version of the app: never a
    // message dated 1970 or 2001-01-01. NULL, a date not kept, reads as 0 and
    // the caller leaves the message undated.
    double dateOf(const SqlStatement& rows, int column, DateUnit unit)
    {
        const double perSecond = unit == DateUnit::UnixMilliseconds ? 1000.0 : 1.0;
        const double epoch = unit == DateUnit::AppleSeconds ? MessageDate::kAppleEpochOffset : 0.0;
        if (rows.type(column) == SQLITE_BLOB) {
            keepUnplacedDate("a blob of " + std::to_string(rows.blob(column).size()) + " bytes");
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (!rows.isText(column)) {
            const double value = rows.real(column);
            if (!MessageDate::isPlaced(value / perSecond + epoch))
                keepUnplacedDate(std::to_string(rows.integer(column)));
            return value;
        }
        const std::string text = rows.text(column);
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        double seconds = 0;
        if (!text.empty() && *end == '\0' && MessageDate::isPlaced(number / perSecond + epoch))
            return number;
        if (MessageDate::parseIsoText(text, seconds))
            return (seconds - epoch) * perSecond;
        keepUnplacedDate("'" + text.substr(0, 40) + "'");
        return std::numeric_limits<double>::quiet_NaN();
    }

    void keepUnplacedDate(const std::string& value)
    {
        if (m_unplacedDate.empty())
            m_unplacedDate = value;
    }

    bool fail(const std::string& text)
    {
        m_error = text;
        return false;
    }

    // A database SQLite reads soundly kept otherwise than every version this program reads keeps it.
    bool failAsUnknownVersion(const std::string& text)
    {
        m_foundUnknownVersion = true;
        return fail(text);
    }

    // A read of a database whose consistency check ran beside it: damage the
    // check finds wins over what the read found.
    bool checked(AppDatabase& database, bool read)
    {
        return database.passedCheck() ? read : failToOpen(database);
    }

    bool failToOpen(const AppDatabase& database)
    {
        m_failedOnThisComputer = database.copyFailed();
        m_failedForLackOfSpace = database.copyFoundDiskFull();
        m_foundUnknownVersion = database.lacksSchema();
        return fail(database.errorText());
    }

    // A query that could not be read to its end: unreadable, unless SQLite
    // failed on this computer (its temporary files found no room, or none
    // could be made).
    bool failReading(const SqlStatement& rows, const std::string& unreadable)
    {
        if (!rows.failedOnThisComputer())
            return fail(unreadable);
        m_failedOnThisComputer = true;
        m_failedForLackOfSpace = rows.foundDiskFull();
        return fail(m_failedForLackOfSpace ? "the temporary folder is full."
                                           : "SQLite's temporary files cannot be made in the temporary folder.");
    }

    // Steps through every row of a query, calling visit() on each: false with
    // errorText() unreadable when the query cannot be read to its end. A table
    // read in part would give chats that look whole.
    template <typename Visit>
    bool readRows(SqlStatement& rows, const std::string& unreadable, Visit visit)
    {
        if (!rows.isValid())
            return fail(unreadable);
        while (rows.step())
            visit();
        return !rows.failed() || failReading(rows, unreadable);
    }

    // Steps through a query of messages whose column chatColumn is the key of
    // their chat, calling visit(chat) on the rows of known chats. False once
    // stop is set (looked at every 1024 rows), or with errorText() unreadable
    // when the query cannot be read.
    template <typename Visit>
    bool forEachMessage(SqlStatement& messages, int chatColumn, ChatIndex& chats, const ReadStop& stop,
                        const std::string& unreadable, Visit visit)
    {
        if (!messages.isValid())
            return fail(unreadable);
        if (m_again)
            m_again->bind(messages);
        std::size_t rows = 0;
        while (messages.step()) {
            if ((++rows & 0x3ff) == 0 && stop.stopped())
                return false;
            devdata_chat* chat = m_again && m_again->chatless ? m_chatless : chats.find(messages.integer(chatColumn));
            // Read through, a row of no chat of the table is the chatless chat's.
            if (!chat && m_again && m_again->wholeTable)
                chat = m_chatless;
            if (chat)
                visit(*chat);
        }
        if (messages.failed())
            return failReading(messages, unreadable);
        if (m_unplacedDate.empty())
            return true;
        // Dates kept otherwise than every version this program reads keeps them.
        return failAsUnknownVersion("its messages are of an app version whose data this program cannot read: a "
                                    "date holds " + m_unplacedDate + ".");
    }

    // Room in each chat of chats for its messages, as counts (rows of a chat's
    // key and its number of message rows) tells, so that a chat's messages are
    // not moved as they come; nothing for readThrough(). Counts is only a hint:
    // a failure to read it changes nothing.
    void reserveMessages(SqlStatement& counts, ChatIndex& chats) const
    {
        while (!m_dropsMessages && !m_again && counts.step()) {
            if (devdata_chat* chat = chats.find(counts.integer(0)))
                chat->messages.reserve(static_cast<std::size_t>(std::max<std::int64_t>(counts.integer(1), 0)));
        }
    }

    // Where a reader makes a message of a decoded row, on a thread of its own:
    // it leaves finished.chat null for a row that makes no message.
    template <typename Row>
    using MessageMaker = std::function<void(const Row&, devdata_chat&, FinishedMessage&)>;

    // How forEachMessageMade's rows come, which tells when a chat is whole.
    struct RowOrder
    {
        // Ordered by chat; the chats are passed on by the caller (chatsRead()).
        static RowOrder byChat() { return RowOrder(); }
        // Ordered by chat: each chat is passed on as soon as the next one starts.
        static RowOrder chatAfterChat()
        {
            RowOrder order;
            order.passedOnAsRead = true;
            return order;
        }
        // The first read's rows in the table's own order (tableOrderSelection):
        // once all are read, each chat is sorted by the date as stored in
        // dateColumn, then the row key (column 0), and its files listed, the
        // chats by key as an order by chat gives them; then the chats are
        // passed on in the result's order, so that those shown first are
        // built first.
        static RowOrder tableOrder(int dateColumn)
        {
            RowOrder order;
            order.sortedBy = dateColumn;
            return order;
        }

        std::optional<int> sortedBy;
        bool passedOnAsRead = false;
    };

    // forEachMessage with three threads: this one steps through the rows,
    // decode(row) filling a row of each, the next makes messages of them with
    // make, the last keeps them in their chats; the rows keep their order,
    // which order tells. readThrough() only decodes.
    // A pass through the table that sifts its messages makes each in part
    // with sketch first, where the reader has one.
    template <typename Row, typename Decode>
    bool forEachMessageMade(SqlStatement& messages, int chatColumn, ChatIndex& chats, const ReadStop& stop,
                            const std::string& unreadable, devdata_chat_data& data, Decode decode,
                            const MessageMaker<Row>& make, const RowOrder& order = RowOrder::byChat(),
                            const MessageMaker<Row>& sketch = MessageMaker<Row>())
    {
        Row row;
        if (m_dropsMessages)
            return forEachMessage(messages, chatColumn, chats, stop, unreadable, [&](devdata_chat&) { decode(row); });
        // A chat read again is made on the thread that reads it: two threads
        // started a chat cost more than they saved on most chats, and other
        // chats are read at the same time on connections of their own.
        if (m_again) {
            FinishedMessage finished;
            return forEachMessage(messages, chatColumn, chats, stop, unreadable, [&](devdata_chat& chat) {
                if (m_passing && !m_passing->wants(chat))
                    return;
                decode(row);
                if (m_passing && m_passing->part.sift && sketch) {
                    sketch(row, chat, finished);
                    if (!sifted(finished))
                        return;
                }
                make(row, chat, finished);
                if (m_passing)
                    passOn(finished, data);
                else if (m_handing)
                    m_handing->add(finished);
                else
                    keepMessage(finished, data);
            });
        }
        struct Pending
        {
            devdata_chat* chat = nullptr;
            Row row;
            MessageOrder order;
        };
        std::optional<ChatsInTableOrder> sorting;
        if (order.sortedBy && !m_again)
            sorting.emplace(chats);
        devdata_chat* reading = nullptr;
        RowPipeline<FinishedMessage> keeping([&](FinishedMessage& finished) {
            if (order.passedOnAsRead) {
                keepChatAfterChat(finished, data, reading);
                return;
            }
            if (!sorting || !finished.chat) {
                keepMessage(finished, data);
                return;
            }
            placeMessage(*finished.chat, std::move(finished.message), data, finished.sender, finished.avatar);
            sorting->kept(*finished.chat, finished.order, finished.contactNumber);
        });
        RowPipeline<Pending> making([&](Pending& pending) {
            FinishedMessage& finished = keeping.next();
            make(pending.row, *pending.chat, finished);
            finished.order = pending.order;
        });
        const bool read = forEachMessage(messages, chatColumn, chats, stop, unreadable, [&](devdata_chat& chat) {
            decode(row);
            // The slot's row, swapped in, keeps the capacity of its strings for the next one.
            Pending& pending = making.next();
            pending.chat = &chat;
            std::swap(pending.row, row);
            if (sorting)
                pending.order = MessageOrder(messages, *order.sortedBy, messages.integer(0), sorting->values());
        });
        making.finish();
        keeping.finish();
        if (!read || !sorting)
            return read;
        using Numbers = ChatsInTableOrder::ContactNumbers;
        const bool sorted = sorting->sortEach(stop, [&](devdata_chat& chat, const Numbers& numbers) {
            static const std::string none;
            for (std::size_t i = 0; i < chat.messages.size(); ++i) {
                const auto number = numbers.find(i);
                listFile(chat.messages[i], data, number == numbers.end() ? none : number->second);
            }
        });
        if (sorted)
            chatsRead(data);
        return sorted;
    }

    // Every reader's chat database and its chats by key, kept with the
    // result to read a chat again.
    AppDatabase m_database;
    ChatIndex m_chats;

private:
    // One chat read again: all its rows, or those of the given keys.
    struct ReadingAgain
    {
        std::int64_t chat = 0;
        // The chat of the rows whose own chat is missing, not one of key chat.
        bool chatless = false;
        // Read for the first time: its files go into the result's list.
        bool listsFiles = false;
        // Every chat's rows, in the table's own order (readThroughAgain), of
        // row keys first to last when it is read in parts.
        bool wholeTable = false;
        PassPart part{0, -1, nullptr, nullptr, nullptr};
        std::vector<std::int64_t> keys;

        std::string selection(const MessageKeys& messageKeys) const;
        void bind(SqlStatement& query) const;
        // The rows of the chat: its key bound as ?1, or chatless.
        std::string chatRows(const MessageKeys& messageKeys) const;
    };
    // A pass of readThroughAgain: the chats it makes messages of, and those
    // made, held until a batch is full, each with its chat.
    struct Passing
    {
        const std::unordered_set<const devdata_chat*>& chats;
        const MessageVisit& visit;
        // Asked before each visit: a stop visits nothing more.
        const ReadStop& stop;
        const PassPart& part;
        // The chats this part passed by, read on its thread alone.
        std::unordered_set<const devdata_chat*> past;
        // The shared names of the senders and pictures met: asked of the
        // result under its lock, they kept the parts waiting on each other.
        std::unordered_map<std::string, const std::string*> names;

        const std::string* shared(const std::string& name, devdata_chat_data& data);
        devdata_chat holding;
        // The one message made in part that is sifted.
        devdata_chat sketched;
        std::vector<devdata_chat*> of;
        bool ended = false;

        bool wants(const devdata_chat& chat) const { return chats.count(&chat) != 0 && past.count(&chat) == 0; }
        // Visits the messages held and lets them go; false once visit said End or stop came.
        bool visitHeld();
    };
    // Holds a message made in a pass, visiting the batch once full.
    void passOn(FinishedMessage& finished, devdata_chat_data& data);
    // Whether the pass's sift wants the message made in part made whole.
    bool sifted(FinishedMessage& finished);
    // again for chat: false when chat is none of the reader's.
    bool startAgain(const devdata_chat& chat, ReadingAgain& again) const;
    // The keys of a chat's rows in its order, for the chat last read in
    // stretches: each stretch then reads its own rows, through the chat's
    // index, rather than walking the chat up to them.
    struct ChatOrder
    {
        const devdata_chat* chat = nullptr;
        std::vector<std::int64_t> keys;
        // Where the last stretch ended, and the id of its last message: the
        // next one starts there, as a rule.
        std::size_t next = 0;
        std::string lastId;
    };
    // A chat read again in stretches: where each goes once full.
    struct Stretches
    {
        std::uint32_t limit = 1;
        const StretchRead* stretchRead = nullptr;
        // Set on the thread that keeps the messages, asked on the one that reads the rows.
        std::atomic<bool> refused{false};
    };
    // The chat's stretch handed on, its room kept for the next; after a refusal only let go.
    static bool handOn(Stretches& stretches, devdata_chat& chat);
    // A chat of its own with chat's fields and the messages it held, fit to leave the library.
    static std::unique_ptr<devdata_chat> stretchOf(devdata_chat& chat);
    bool loadOrder(const devdata_chat& chat, const ReadingAgain& again, const ReadStop& stop);
    // On a twin: the chats handing gives out, keys[chat] the key of each, read
    // one after another until one fails; the one that failed, or keys.size().
    std::size_t readHandedOut(const ChatAppFiles& files, devdata_chat_data& data, ChatHandOver::Reader& handing,
                              const std::vector<std::int64_t>& keys, const ReadStop& stop);
    // What made twin's read fail, as this one's.
    void failAs(const ChatAppReader& twin);
    // The position in m_order of the row after the message of id; false when
    // the chat has no message of that id.
    bool positionAfter(const std::string& id, const ReadingAgain& again, std::size_t& position);

    std::string m_error;
    bool m_dropsMessages = false;
    ReadingAgain* m_again = nullptr;
    Stretches* m_stretches = nullptr;
    Passing* m_passing = nullptr;
    // Where a twin reading for the first read hands its messages.
    ChatHandOver::Reader* m_handing = nullptr;
    ChatOrder m_order;
    bool m_failedOnThisComputer = false;
    bool m_failedForLackOfSpace = false;
    bool m_foundUnknownVersion = false;
    // The first date dateOf could not place, as the database holds it.
    std::string m_unplacedDate;
    ChatFileList m_files;
    ChatLending m_lending;
    // The chat readChatless made, null when it made none.
    devdata_chat* m_chatless = nullptr;
};

} // namespace ravel
