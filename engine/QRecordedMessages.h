#pragma once

#include "QRowSpool.h"
#include "ravel_chat_data.h"

#include <cstdint>
#include <memory>
#include <vector>

// A chat's messages as an export's own scan kept them while it outlined them:
// a record each (devdata_message_get_record) in a temporary file, read back
// as the library's stretches of the chat, so that its page makes its rows
// through the same code as from the database, which is read once.
class QRecordedMessages
{
public:
    // Writes part's messages to spool after those of blocks, a few hundred
    // kilobytes at a time (a block held whole was megabytes on each builder
    // thread); blocks gets where they lie, in their order.
    static void keep(QRowSpool& spool, const ::Chat* part, std::vector<QRowSpool::Extent>& blocks);

    // Reads back count records of chat, the next of reader.
    QRecordedMessages(std::unique_ptr<QRowSpool::Reader> reader, const ::Chat* chat, int count);
    // Passes over the next rows records, of messages written elsewhere;
    // false when they could not be read back.
    bool skip(int rows);
    // A stretch of the chat (devdata_chat_release_stretch) of the next
    // records, at most limit; null at the end, or once one was no record or
    // could not be read back.
    ::Chat* next(uint32_t limit);
    // Whether records were left unread because one could not be read back.
    bool failed() const { return m_failed; }
    // Why: the error of their file, 0 for a record that was not one.
    int error() const { return m_reader->error(); }

private:
    const std::unique_ptr<QRowSpool::Reader> m_reader;
    const ::Chat* m_chat;
    int m_left;
    bool m_failed = false;
};
