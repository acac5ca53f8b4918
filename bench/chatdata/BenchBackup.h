#pragma once

// The large backup the chat-data benchmarks work on, and the helpers they share.

#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"

#include <initializer_list>
#include <string>

namespace bench {

constexpr int kChats = 200;
constexpr int kMessagesPerChat = 1000;
constexpr int kMediaEvery = 10;

// A backup of kChats * kMessagesPerChat messages of the app of category, one
// picture every kMediaEvery messages, encrypted when encryption is given.
bool makeBackup(devdata_data_category_t category, const std::string& folder,
                const ravel::BackupEncryption* encryption = nullptr);
// The same with chats of messagesPerChat messages each, plain.
bool makeBackup(devdata_data_category_t category, const std::string& folder, int chats, int messagesPerChat,
                const ravel::BackupEncryption* encryption = nullptr);
// A new folder, name followed by six random characters, in the temporary
// folder every library uses ($TMPDIR, else /tmp); "" when it cannot be made.
std::string makeScratchFolder(const std::string& name);
// Runs this program again with arguments and waits for it; true when it exited with 0.
bool runChild(const char* self, std::initializer_list<const char*> arguments);

} // namespace bench
