#pragma once

// Everything a parse hands out through the devdata_ calls, copied into plain
// values so tests can compare it.

#include "ravel_chat_data.h"

#include <string>
#include <vector>

struct SnapshotAttachment
{
    int type = -1;
    std::string fileName, relativePath, localPath, thumbnailRelativePath, thumbnailLocalPath, content;
};

struct SnapshotMessage
{
    std::string id, contactName, text, date, avatar;
    double realDate = 0;
    bool fromMe = false, starred = false, abnormal = false, hasAttachment = false;
    SnapshotAttachment attachment;
};

struct SnapshotChat
{
    std::string id, name, avatar;
    bool hidden = false, deleted = false, group = false;
    std::vector<SnapshotMessage> messages;
};

struct SnapshotFile
{
    int type = -1;
    std::string fileName, relativePath, localPath, content;
};

struct SnapshotResult
{
    devdata_data_category_t category = 0;
    std::vector<SnapshotChat> chats;
    std::vector<SnapshotFile> files;
    uint32_t statusMessages = 0;  // read into no chat, left out
};

// Field by field, to compare two parses of the same chats.
bool operator==(const SnapshotAttachment& a, const SnapshotAttachment& b);
bool operator==(const SnapshotMessage& a, const SnapshotMessage& b);
bool operator==(const SnapshotChat& a, const SnapshotChat& b);
bool operator==(const SnapshotFile& a, const SnapshotFile& b);
bool operator==(const SnapshotResult& a, const SnapshotResult& b);

class ChatDataSnapshot
{
public:
    // Parses synchronously through the devdata_ calls, the messages asked in
    // their chats' order when chatsInOrder.
    static ChatDataSnapshot parse(const std::string& backupFolder, devdata_data_category_t mask,
                                  bool chatsInOrder = false);
    static SnapshotResult take(const ChatData* data, devdata_data_category_t category);
    // One chat with the messages it holds now.
    static SnapshotChat takeChat(Chat* chat);
    static SnapshotMessage takeMessage(const ChatMessage* message);

    bool started = false;
    bool finished = false;  // category 0 arrived
    std::vector<SnapshotResult> results;
    devdata_data_category_t unreadable = 0;  // the categories the parse found damaged
    devdata_data_category_t unknownVersion = 0;  // those of an app version it cannot read

    const SnapshotResult* result(devdata_data_category_t category) const;
    const SnapshotChat* chat(devdata_data_category_t category, const std::string& name) const;
    // The names of the category's chats, sorted.
    std::vector<std::string> chatNames(devdata_data_category_t category) const;
    // The same snapshot with every local path made relative to folder, to compare parses of two folders.
    ChatDataSnapshot relativeTo(const std::string& folder) const;
};
