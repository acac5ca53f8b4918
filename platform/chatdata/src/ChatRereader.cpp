#include "ChatRereader.h"

#include "ArchiveSession.h"
#include "ChatAppFiles.h"
#include "ChatAppReader.h"
#include "ChatDataLog.h"
#include "ReadStop.h"

namespace ravel {

ChatRereader::ChatRereader(std::unique_ptr<ChatAppFiles> files, std::unique_ptr<ChatAppReader> reader)
    : m_files(std::move(files))
    , m_reader(std::move(reader))
{
    // The parse's stop goes with the parse.
    m_reader->askWhileReadingAgain(ReadStop::never());
}

ChatRereader::~ChatRereader() = default;

void ChatRereader::handOut(devdata_chat_data& data, std::shared_ptr<ArchiveSession> session)
{
    if (!data.rereader)
        return;
    data.rereader->m_session = std::move(session);
    for (const std::unique_ptr<devdata_chat>& chat : data.chats)
        chat->result = &data;
}

ChatRereader* ChatRereader::lockFor(devdata_chat& chat, std::unique_lock<std::mutex>& lock)
{
    // A lent chat is still read where it went: left as it is.
    if (!chat.result || !chat.result->rereader || chat.lentTo)
        return nullptr;
    ChatRereader* rereader = chat.result->rereader.get();
    lock = std::unique_lock<std::mutex>(rereader->m_mutex);
    return rereader;
}

void ChatRereader::noteFailure(devdata_chat& chat, bool read, bool endedByCaller) const
{
    chat.readFoundDiskFull = !read && m_reader->failedForLackOfSpace();
    if (!read && !endedByCaller)
        ChatDataLog::write("A chat read again gave nothing: %s",
                           m_reader->errorText().empty() ? "no such message in the chat." : m_reader->errorText().c_str());
}

bool ChatRereader::read(devdata_chat& chat, const std::string& afterId, std::uint32_t limit, const ReadStop& stop)
{
    std::unique_lock<std::mutex> lock;
    ChatRereader* rereader = lockFor(chat, lock);
    if (!rereader)
        return false;
    rereader->m_reader->askWhileReadingAgain(stop);
    const bool read = rereader->m_reader->readAgain(*rereader->m_files, *chat.result, chat, afterId, limit, stop);
    rereader->m_reader->askWhileReadingAgain(ReadStop::never());
    rereader->noteFailure(chat, read, stop.stopped());
    return read;
}

bool ChatRereader::readInStretches(devdata_chat& chat, std::uint32_t limit,
                                   const ChatAppReader::StretchRead& stretchRead, const ReadStop& stop)
{
    std::unique_lock<std::mutex> lock;
    ChatRereader* rereader = lockFor(chat, lock);
    if (!rereader)
        return false;
    bool refused = false;
    const ChatAppReader::StretchRead handOn = [&](std::unique_ptr<devdata_chat> read) {
        refused = !stretchRead(std::move(read));
        return !refused;
    };
    rereader->m_reader->askWhileReadingAgain(stop);
    const bool read =
        rereader->m_reader->readAgainInStretches(*rereader->m_files, *chat.result, chat, limit, handOn, stop);
    rereader->m_reader->askWhileReadingAgain(ReadStop::never());
    rereader->noteFailure(chat, read, refused || stop.stopped());
    return read;
}

} // namespace ravel
