#pragma once

// Parses the chat apps of a plain backup, on its own thread or the caller's,
// and hands one result per app category to the callback, then category 0.

#include "ravel_chat_data.h"

#include <atomic>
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
    bool start(const std::string& backupFolder, devdata_data_category_t mask, bool async,
               devdata_parse_callback_t callback, void* context);
    // Once it returns no callback comes any more.
    void stop();

private:
    void run(std::string backupFolder, std::vector<const ChatApp*> apps, devdata_parse_callback_t callback,
             void* context);

    std::mutex m_mutex;  // guards m_thread between start and stop on different threads
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::string m_resourceFolder;
};

} // namespace ravel
