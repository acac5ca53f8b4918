#pragma once

// Parses the chat apps of a plain backup, on its own thread or the caller's,
// and hands one result per app category to the callback, then category 0.

#include "ravel_chat_data.h"
#include "ReadStop.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ravel {

struct ChatApp;

class ChatParser
{
public:
    ~ChatParser();

    bool setResourceFolder(const std::string& folder);
    // For the runs started after: each chat of a result, once its messages are read.
    void setChatRead(devdata_chat_read_callback_t chatRead, void* context)
    {
        m_chatRead.call = chatRead;
        m_chatRead.context = context;
    }
    // For the runs started after: the messages asked in their chats' order.
    void setChatsInOrder(bool inOrder) { m_chatRead.inOrder = inOrder; }
    // For the runs started after: with the chats in their order, each chat's
    // messages lent limit at a time as they are read.
    void setChatStretchRead(std::uint32_t limit, devdata_chat_stretch_read_callback_t stretchRead, void* context)
    {
        m_chatRead.stretchLimit = limit;
        m_chatRead.stretchCall = stretchRead;
        m_chatRead.stretchContext = context;
    }
    bool start(const std::string& backupFolder, devdata_data_category_t mask, bool async,
               devdata_parse_callback_t callback, void* context);
    // Once it returns no callback comes any more.
    void stop();
    // The asked categories whose chat database the last run found damaged
    // (missing, shorter than recorded, not a database or without the app's
    // tables); complete once the result of category 0 is handed over.
    devdata_data_category_t unreadable() const { return m_outcome->unreadable; }
    // The asked categories whose sound chat database lacks a table or column
    // the reader needs; complete as unreadable().
    devdata_data_category_t unknownVersion() const { return m_outcome->unknownVersion; }
    // Whether the last run could not copy a chat database for lack of room in
    // the temporary folder: its category is not damaged, only unread. Complete
    // as unreadable().
    bool foundDiskFull() const { return m_outcome->diskFull; }
    // The share, 0..10000, of the asked apps' chats whose messages the run
    // has read: with the chats in their order it grows as each is read, else
    // it moves at each app's end.
    int readProgress() const { return m_outcome->readProgress; }

private:
    using SharedStop = std::shared_ptr<ReadStop>;
    // What a run found besides its results, shared with its thread.
    struct Outcome
    {
        std::atomic<devdata_data_category_t> unreadable{0};
        std::atomic<devdata_data_category_t> unknownVersion{0};
        std::atomic<bool> diskFull{false};
        std::atomic<int> readProgress{0};
    };
    using Outcomes = std::shared_ptr<Outcome>;
    struct ChatReadCallback
    {
        devdata_chat_read_callback_t call = nullptr;
        void* context = nullptr;
        bool inOrder = false;
        std::uint32_t stretchLimit = 0;
        devdata_chat_stretch_read_callback_t stretchCall = nullptr;
        void* stretchContext = nullptr;
    };

    // Touches nothing of the parser: the callback may release the parser while
    // the run still holds its own share of the stop.
    static void run(std::string backupFolder, std::vector<const ChatApp*> apps, devdata_parse_callback_t callback,
                    void* context, ChatReadCallback chatRead, SharedStop stop, Outcomes outcome);
    static void runGuarded(std::string backupFolder, std::vector<const ChatApp*> apps,
                           devdata_parse_callback_t callback, void* context, ChatReadCallback chatRead,
                           SharedStop stop, Outcomes outcome);

    std::mutex m_mutex;  // guards m_thread between start and stop on different threads
    std::thread m_thread;
    SharedStop m_stop = std::make_shared<ReadStop>();
    Outcomes m_outcome = std::make_shared<Outcome>();
    std::string m_resourceFolder;
    ChatReadCallback m_chatRead;
};

} // namespace ravel
