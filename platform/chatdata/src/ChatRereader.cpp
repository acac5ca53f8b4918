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

bool ChatRereader::read(devdata_chat& chat, const std::string& afterId, std::uint32_t limit, const ReadStop& stop)
{
    // A lent chat is still read where it went: left as it is.
    if (!chat.result || !chat.result->rereader || chat.lentTo)
        return false;
    ChatRereader& rereader = *chat.result->rereader;
    std::lock_guard<std::mutex> lock(rereader.m_mutex);
    rereader.m_reader->askWhileReadingAgain(stop);
    const bool read = rereader.m_reader->readAgain(*rereader.m_files, *chat.result, chat, afterId, limit, stop);
    rereader.m_reader->askWhileReadingAgain(ReadStop::never());
    if (!read && !stop.stopped())
        ChatDataLog::write("A chat read again gave nothing: %s",
                           rereader.m_reader->errorText().empty() ? "no such message in the chat."
                                                                  : rereader.m_reader->errorText().c_str());
    return read;
}

} // namespace ravel
