#include "QHeldChatRows.h"

#include "MMLog.h"
#include "QChatTreeBuilder.h"
#include "QFileUtil.h"
#include "QResultPathFilter.h"
#include "QWhatsappMessageNode.h"

namespace {

// The messages read at a time: a stretch's rows are made while the library's
// stretch is held, so a chat of any length holds one of them at a time.
constexpr uint32_t kStretch = 10000;
// Reads of a result's chats at once, each on a connection of its own where
// the library has one: the chat shown and a search's (QChatRowsSearch reads
// three chats at once) never wait for each other's reader.
constexpr uint32_t kReaders = 4;

struct Reading
{
    QChatTreeBuilder& builder;
    const std::atomic<bool>& stopped;
    const std::function<bool(QWhatsappMessageNode*)>& take;
    // The rows the scan counted, and those made so far.
    const int counted;
    int made = 0;
    bool ended = false;
};

bool takeStretch(Chat* stretch, void* context)
{
    auto* reading = static_cast<Reading*>(context);
    uint32_t count = 0;
    devdata_chat_get_message_count(stretch, &count);
    QWhatsappMessageNode* rows = reading->builder.parserMessages(stretch, 0, count);
    devdata_chat_release_stretch(stretch);
    reading->made += rows->getFileCount();
    // Rows the scan did not count are no rows of the chat it counted: none is handed on.
    if (reading->made > reading->counted) {
        QFileUtil::releaseAllItem(rows);
        return false;
    }
    reading->ended = reading->stopped.load() || !reading->take(rows);
    return !reading->ended;
}

bool askStopped(void* context) { return static_cast<Reading*>(context)->stopped.load(); }

} // namespace

QHeldChatRows::Reader::Reader(const std::atomic<bool>& stopped)
    : m_stopped(stopped)
{
}

QHeldChatRows::Reader::~Reader() = default;

QChatTreeBuilder& QHeldChatRows::Reader::builderFor(const QHeldChats& held, const QChatTreeWorkers::Options& options)
{
    if (!m_builder || m_heldFor != &held || !options.buildsAs(m_made)) {
        m_builder.reset();
        m_paths = std::make_unique<QResultPathFilter>(held.paths());
        const std::atomic<bool>& stopped = m_stopped;
        m_builder = std::make_unique<QChatTreeBuilder>(*m_paths, options.quickMode, options.datesWithSeconds,
                                                       options.category, options.filterBit,
                                                       [&stopped] { return stopped.load(); });
        m_heldFor = &held;
        m_made = options;
    }
    return *m_builder;
}

QHeldChatRows::Read QHeldChatRows::Reader::read(const QHeldChats& held, const QHeldChats::Chat& chat,
                                                const std::function<bool(QWhatsappMessageNode* rows)>& take)
{
    Reading reading{builderFor(held, chat.options), m_stopped, take, chat.rows};
    uint32_t readers = 0;
    devdata_chat_open_readers(chat.chat, kReaders, &readers);
    const bool read = devdata_chat_read_messages_in_stretches(chat.chat, kStretch, &takeStretch, &askStopped, &reading);
    if (reading.ended || m_stopped.load())
        return Read::Ended;
    bool noRoom = false;
    if (!read)
        devdata_chat_get_read_found_disk_full(chat.chat, &noRoom);
    return verdict(chat, reading.made, read, noRoom);
}

QHeldChatRows::Read QHeldChatRows::verdict(const QHeldChats::Chat& chat, int made, bool read, bool noRoom)
{
    // The database changed under the chat since its scan.
    if (made != chat.rows && (read || made > chat.rows)) {
        MMLog("[UI] A chat read again made %s%d rows of the %d its outline counted.", read ? "" : "more than ", made,
              chat.rows);
        return Read::Unreadable;
    }
    if (read)
        return Read::Whole;
    return noRoom ? Read::NoRoom : Read::Unreadable;
}
