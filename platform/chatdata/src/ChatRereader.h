#pragma once

// What a parse result keeps to read a chat's messages again once they were
// released: its app's reader (names, members, pictures, chat keys, the chat
// database's connection over the held file or the private copy) and the
// backup's session that holds that file open, for as long as the result
// lives. One connection a result: its reads wait for each other.

#include "ChatAppReader.h"
#include "ChatModel.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace ravel {

class ArchiveSession;
class ChatAppFiles;
class ReadStop;

class ChatRereader
{
public:
    // reader has read() the result whole from files.
    ChatRereader(std::unique_ptr<ChatAppFiles> files, std::unique_ptr<ChatAppReader> reader);
    ~ChatRereader();
    ChatRereader(const ChatRereader&) = delete;
    ChatRereader& operator=(const ChatRereader&) = delete;

    // The result is handed out: from now on its chats can be read again.
    static void handOut(devdata_chat_data& data, std::shared_ptr<ArchiveSession> session);

    // ChatAppReader::readAgain under the result's lock; false for a chat of
    // no result handed out, or one lent and not given back.
    static bool read(devdata_chat& chat, const std::string& afterId, std::uint32_t limit, const ReadStop& stop);

    // ChatAppReader::readAgainInStretches under the result's lock, as read.
    static bool readInStretches(devdata_chat& chat, std::uint32_t limit, const ChatAppReader::StretchRead& stretchRead,
                                const ReadStop& stop);

private:
    // The chat's rereader, locked for a read again; null as read refuses.
    static ChatRereader* lockFor(devdata_chat& chat, std::unique_lock<std::mutex>& lock);
    // Notes on the chat whether its read failed for want of room, and logs a
    // read that failed of itself (not ended by its caller).
    void noteFailure(devdata_chat& chat, bool read, bool endedByCaller) const;

    std::mutex m_mutex;
    // Declared first: the reader's connection reads a file the session holds.
    std::shared_ptr<ArchiveSession> m_session;
    std::unique_ptr<ChatAppFiles> m_files;
    std::unique_ptr<ChatAppReader> m_reader;
};

} // namespace ravel
