#include "ChatRereader.h"

#include "ArchiveSession.h"
#include "ChatAppFiles.h"
#include "ChatAppReader.h"
#include "ChatDataLog.h"
#include "ReadStop.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace ravel {

namespace {

// How often a read waiting for a reader asks whether it is stopped: its
// caller may be waiting for it to end.
constexpr std::chrono::milliseconds kStopLook(10);
// The parts of a pass through a message table read at once, and the rows a
// part holds at least: a small table is read in one.
constexpr std::uint32_t kPassParts = 3;
constexpr std::int64_t kRowsPerPart = 256;

} // namespace

// A reader of the rereader's, taken for one read and given back after it;
// none when the read was stopped while it waited.
class ChatRereader::Lease
{
public:
    Lease(ChatRereader& rereader, const devdata_chat& chat, const ReadStop& stop)
        : m_rereader(rereader)
        , m_chat(chat)
        , m_reader(rereader.take(chat, stop))
    {
    }
    ~Lease()
    {
        if (m_reader)
            m_rereader.giveBack(*m_reader, m_chat);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    ChatAppReader* reader() const { return m_reader; }

private:
    ChatRereader& m_rereader;
    const devdata_chat& m_chat;
    ChatAppReader* m_reader;
};

ChatRereader::ChatRereader(std::unique_ptr<ChatAppFiles> files, std::unique_ptr<ChatAppReader> reader)
    : m_files(std::move(files))
    , m_reader(std::move(reader))
{
    // The parse's stop goes with the parse.
    m_reader->askWhileReadingAgain(ReadStop::never());
    m_idle.push_back(m_reader.get());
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

ChatRereader* ChatRereader::of(const devdata_chat& chat)
{
    // A lent chat is still read where it went: left as it is.
    if (!chat.result || !chat.result->rereader || chat.lentTo)
        return nullptr;
    return chat.result->rereader.get();
}

ChatAppReader* ChatRereader::take(const devdata_chat& chat, const ReadStop& stop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits until ready holds; false once stopped first.
    const auto waitFor = [&](const auto& ready) {
        while (!m_given.wait_for(lock, kStopLook, ready)) {
            if (stop.stopped())
                return false;
        }
        return true;
    };
    // A chat read again is refilled by its read: a second read of it waits for the first.
    if (!waitFor([&] { return std::find(m_reading.begin(), m_reading.end(), &chat) == m_reading.end(); }))
        return nullptr;
    m_reading.push_back(&chat);
    // The reader given back last first: it still knows the order of the chat it read last.
    if (!waitFor([this] { return !m_idle.empty(); })) {
        m_reading.erase(std::find(m_reading.begin(), m_reading.end(), &chat));
        m_given.notify_all();
        return nullptr;
    }
    ChatAppReader* reader = m_idle.back();
    m_idle.pop_back();
    return reader;
}

bool ChatRereader::openReaders(devdata_chat& chat, std::uint32_t most, std::uint32_t& readers)
{
    ChatRereader* rereader = of(chat);
    if (!rereader)
        return false;
    const std::lock_guard<std::mutex> lock(rereader->m_mutex);
    // The result's reader only reads its chats' keys and names while it reads: they may be copied.
    while (!rereader->m_noTwin && rereader->m_twins.size() + 1 < most) {
        std::unique_ptr<ChatAppReader> twin = rereader->m_reader->twin();
        // Asked again for each of the result's chats: tried once.
        rereader->m_noTwin = !twin;
        if (!twin)
            break;
        twin->askWhileReadingAgain(ReadStop::never());
        rereader->m_idle.push_back(twin.get());
        rereader->m_twins.push_back(std::move(twin));
    }
    readers = static_cast<std::uint32_t>(rereader->m_twins.size() + 1);
    rereader->m_given.notify_all();
    return true;
}

void ChatRereader::giveBack(ChatAppReader& reader, const devdata_chat& chat)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_idle.push_back(&reader);
        m_reading.erase(std::find(m_reading.begin(), m_reading.end(), &chat));
    }
    m_given.notify_all();
}

void ChatRereader::noteFailure(const ChatAppReader& reader, devdata_chat& chat, bool read, bool endedByCaller)
{
    chat.readFoundDiskFull = !read && reader.failedForLackOfSpace();
    if (!read && !endedByCaller)
        ChatDataLog::write("A chat read again gave nothing: %s",
                           reader.errorText().empty() ? "no such message in the chat." : reader.errorText().c_str());
}

bool ChatRereader::read(devdata_chat& chat, const std::string& afterId, std::uint32_t limit, const ReadStop& stop)
{
    ChatRereader* rereader = of(chat);
    if (!rereader)
        return false;
    const Lease lease(*rereader, chat, stop);
    if (!lease.reader())
        return false;
    ChatAppReader& reader = *lease.reader();
    reader.askWhileReadingAgain(stop);
    const bool read = reader.readAgain(*rereader->m_files, *chat.result, chat, afterId, limit, stop);
    reader.askWhileReadingAgain(ReadStop::never());
    noteFailure(reader, chat, read, stop.stopped());
    return read;
}

bool ChatRereader::readInStretches(devdata_chat& chat, std::uint32_t limit,
                                   const ChatAppReader::StretchRead& stretchRead, const ReadStop& stop)
{
    ChatRereader* rereader = of(chat);
    if (!rereader)
        return false;
    bool refused = false;
    const ChatAppReader::StretchRead handOn = [&](std::unique_ptr<devdata_chat> read) {
        refused = !stretchRead(std::move(read));
        return !refused;
    };
    const Lease lease(*rereader, chat, stop);
    if (!lease.reader())
        return false;
    ChatAppReader& reader = *lease.reader();
    reader.askWhileReadingAgain(stop);
    const bool read = reader.readAgainInStretches(*rereader->m_files, *chat.result, chat, limit, handOn, stop);
    reader.askWhileReadingAgain(ReadStop::never());
    noteFailure(reader, chat, read, refused || stop.stopped());
    return read;
}

bool ChatRereader::readsThrough(const devdata_chat& chat)
{
    const ChatRereader* rereader = of(chat);
    return rereader && rereader->m_reader->readsThroughAgain();
}

bool ChatRereader::readThrough(const std::vector<devdata_chat*>& chats, const ChatAppReader::MessageSift* sift,
                               const ChatAppReader::MessageVisit& visit, const ReadStop& stop)
{
    std::map<ChatRereader*, std::pair<devdata_chat*, std::unordered_set<const devdata_chat*>>> results;
    for (devdata_chat* chat : chats) {
        if (!readsThrough(*chat))
            return false;
        auto& result = results[of(*chat)];
        result.first = chat;
        result.second.insert(chat);
    }
    for (auto& [rereader, result] : results) {
        if (!rereader->passThrough(*result.first, result.second, sift, visit, stop))
            return false;
    }
    return true;
}

bool ChatRereader::passThrough(devdata_chat& anyChat, const std::unordered_set<const devdata_chat*>& chats,
                               const ChatAppReader::MessageSift* sift, const ChatAppReader::MessageVisit& visit,
                               const ReadStop& stop)
{
    std::uint32_t readers = 1;
    openReaders(anyChat, kPassParts + 1, readers);
    // A part that fails ends the others.
    std::atomic<bool> failed{false};
    const ReadStop going([&] { return !stop.stopped() && !failed.load(); });
    std::int64_t first = 0;
    std::int64_t last = -1;
    {
        const devdata_chat pass;
        const Lease lease(*this, pass, going);
        if (!lease.reader() || !lease.reader()->messageKeyRange(first, last))
            return false;
    }
    // The parts read at once beside the read of a chat shown, each on a reader of its own.
    const std::int64_t parts = last < first ? 1 : std::max<std::int64_t>(1, std::min<std::int64_t>(
                                                       readers > 1 ? readers - 1 : 1, (last - first) / kRowsPerPart + 1));
    std::mutex visiting;
    std::unordered_set<const devdata_chat*> passedBy;
    // A visit that ends the pass ends the other parts before their next visit.
    const ChatAppReader::MessageVisit visitOrEnd = [&](devdata_chat& chat, const devdata_chat& holding,
                                                       std::size_t index) {
        const ChatAppReader::Visit next = visit(chat, holding, index);
        if (next == ChatAppReader::Visit::End)
            failed = true;
        return next;
    };
    const auto readPart = [&](std::int64_t part) {
        ChatAppReader::PassPart range{0, -1, &visiting, &passedBy, sift};
        if (parts > 1) {
            const std::int64_t span = (last - first) / parts + 1;
            range.first = first + part * span;
            range.last = part + 1 == parts ? last : range.first + span - 1;
        }
        const devdata_chat pass;
        const Lease lease(*this, pass, going);
        ChatAppReader* reader = lease.reader();
        bool read = reader != nullptr;
        if (read) {
            reader->askWhileReadingAgain(going);
            read = reader->readThroughAgain(*m_files, *anyChat.result, chats, visitOrEnd, going, range);
            reader->askWhileReadingAgain(ReadStop::never());
            if (!read && !going.stopped())
                ChatDataLog::write("A pass through the messages gave nothing: %s", reader->errorText().c_str());
        }
        if (!read)
            failed = true;
    };
    std::vector<std::thread> others;
    for (std::int64_t part = 1; part < parts; ++part)
        others.emplace_back(readPart, part);
    readPart(0);
    for (std::thread& other : others)
        other.join();
    return !failed.load() && !stop.stopped();
}

} // namespace ravel
