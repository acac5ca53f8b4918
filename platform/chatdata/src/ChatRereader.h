#pragma once

// What a parse result keeps to read a chat's messages again once they were
// released: its app's reader (names, members, pictures, chat keys, the chat
// database's connection over the held file or the private copy) and the
// backup's session that holds that file open, for as long as the result
// lives. Reads of different chats at the same time each take a reader of
// their own: the result's, or a twin of it on a connection of its own to the
// same file (openReaders); beyond them a read waits for one.

#include "ChatAppReader.h"
#include "ChatModel.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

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

    // ChatAppReader::readAgain on a reader no other read uses; false for a
    // chat of no result handed out, or one lent and not given back.
    static bool read(devdata_chat& chat, const std::string& afterId, std::uint32_t limit, const ReadStop& stop);

    // Twins of the result's reader made until it has most readers, as far as
    // its reader has twins; readers: how many it has. False as read refuses.
    static bool openReaders(devdata_chat& chat, std::uint32_t most, std::uint32_t& readers);

    // ChatAppReader::readAgainInStretches, as read.
    static bool readInStretches(devdata_chat& chat, std::uint32_t limit, const ChatAppReader::StretchRead& stretchRead,
                                const ReadStop& stop);

    // Whether readThrough reads the chat: one of a result handed out whose reader reads its table through.
    static bool readsThrough(const devdata_chat& chat);
    // ChatAppReader::readThroughAgain of the chats, each of which readsThrough:
    // one pass a result, in parts read at once on readers no other read uses,
    // beside reads of single chats; visit is called one call at a time, sift
    // (null: none) at once from each part. False once one fails.
    static bool readThrough(const std::vector<devdata_chat*>& chats, const ChatAppReader::MessageSift* sift,
                            const ChatAppReader::MessageVisit& visit, const ReadStop& stop);

private:
    class Lease;

    // The chat's rereader; null as read refuses.
    static ChatRereader* of(const devdata_chat& chat);
    // A reader no read uses, waited for, once no other read reads chat;
    // given back once read. Null once stop is asked while it waits.
    ChatAppReader* take(const devdata_chat& chat, const ReadStop& stop);
    void giveBack(ChatAppReader& reader, const devdata_chat& chat);
    // readThrough of the chats of this result, anyChat among them: the
    // table's rows in parts by row key, each read on a reader of its own at
    // once, their visits one at a time.
    bool passThrough(devdata_chat& anyChat, const std::unordered_set<const devdata_chat*>& chats,
                     const ChatAppReader::MessageSift* sift, const ChatAppReader::MessageVisit& visit,
                     const ReadStop& stop);
    // Notes on the chat whether its read failed for want of room, and logs a
    // read that failed of itself (not ended by its caller).
    static void noteFailure(const ChatAppReader& reader, devdata_chat& chat, bool read, bool endedByCaller);

    // Declared first: the readers' connections read a file the session holds.
    std::shared_ptr<ArchiveSession> m_session;
    std::unique_ptr<ChatAppFiles> m_files;
    std::unique_ptr<ChatAppReader> m_reader;
    std::mutex m_mutex;
    std::condition_variable m_given;
    // Guarded by m_mutex. The twins go before m_reader, whose copy of the
    // database they may read; the readers no read uses; the chats being
    // read; whether the reader had no twin to give.
    std::vector<std::unique_ptr<ChatAppReader>> m_twins;
    std::vector<ChatAppReader*> m_idle;
    std::vector<const devdata_chat*> m_reading;
    bool m_noTwin = false;
};

} // namespace ravel
