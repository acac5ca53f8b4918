#include "QChatReadAhead.h"

#include "QBackgroundPriority.h"
#include "QChatTreeBuilder.h"
#include "QFileUtil.h"
#include "QProcessMemory.h"
#include "QRecordedMessages.h"
#include "QResultPathFilter.h"
#include "QWhatsappMessageNode.h"

#include <QThread>

#include <algorithm>
#include <memory>

#include <pthread.h>

namespace {

// Chats read at once: SQLite looks each message up through the chat's index,
// a read of the file a message, so a chat's read waits on the file more than
// on the processor; the library gives each reader a connection of its own.
constexpr uint32_t kReaders = 3;
// The rows' nodes take most of the time of a stretch: a few threads build
// them while the library reads the next.
constexpr int kMostBuilders = 3;
// Stretches a reader read and the writer has not taken: enough for the
// builders and the writer never to wait while the readers keep up, few
// enough to hold a few pages' rows.
constexpr std::size_t kStretchesAheadOfEachReader = 3;
// The library's stretches are freed on the builders' threads, in heaps the
// readers' threads allocate from: their pages go back every so many messages
// read. Not every few chats: a trim stops every thread of the process for its
// pages' unmapping, and the Messages pages are written by several read-aheads at once.
constexpr std::size_t kMessagesBetweenTrims = 500000;

} // namespace

QChatReadAhead::QChatReadAhead(const QHeldChats& held, std::vector<const QHeldChats::Chat*> chats, uint32_t limit,
                               std::function<bool()> stopped, Bounds bounds, uint32_t sharedBy)
    : m_held(held)
    , m_order(std::move(chats))
    , m_limit(std::max<uint32_t>(limit, 1))
    , m_stopped(std::move(stopped))
    , m_bounds(bounds)
    , m_ended(m_order.size(), false)
    , m_failed(m_order.size(), Failure::None)
    , m_recordsErrors(m_order.size(), 0)
{
    // As many readers as every chat's result has: a reader waiting in the
    // library for another's connection could wait for one that waits for the writer.
    uint32_t readers = kReaders;
    for (const QHeldChats::Chat* chat : m_order) {
        uint32_t had = 1;
        if (!chat->records && devdata_chat_open_readers(chat->chat, kReaders, &had))
            readers = std::min(readers, std::max<uint32_t>(had, 1));
    }
    m_aheadOfEachReader =
        std::max<std::size_t>(kStretchesAheadOfEachReader * kReaders / readers / std::max<uint32_t>(sharedBy, 1), 1);
    for (std::size_t i = 0; i < readers; ++i)
        m_readers.emplace_back([this, i] { read(i); });
    const int builders = std::min(std::max(1, QThread::idealThreadCount() - 1), kMostBuilders);
    for (int i = 0; i < builders; ++i)
        m_builders.emplace_back([this] { build(); });
}

QChatReadAhead::~QChatReadAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    for (std::thread& reader : m_readers)
        reader.join();
    for (std::thread& builder : m_builders)
        builder.join();
    for (const Stretch& stretch : m_read) {
        devdata_chat_release_stretch(stretch.read);
        QFileUtil::releaseAllItem(stretch.rows);
    }
    for (QTreeNode* rows : m_spent)
        QFileUtil::releaseAllItem(rows);
}

bool QChatReadAhead::isStopping() const { return m_closing.load() || m_stopped(); }

void QChatReadAhead::read(std::size_t reader)
{
    QBackgroundPriority::lowerThisThread();
    // Named for a profile of the export.
    pthread_setname_np(pthread_self(), "chat-readahead");
    Reading reading;
    reading.self = this;
    reading.reader = reader;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_unread == m_order.size() || isStopping())
                break;
            reading.chat = m_unread++;
        }
        const std::size_t chat = reading.chat;
        ::Chat* source = m_order[chat]->chat;
        const bool recorded = m_order[chat]->records != nullptr;
        int recordsError = 0;
        const bool read = recorded
            ? readRecorded(reading, recordsError)
            : devdata_chat_read_messages_in_stretches(source, m_limit, &takeStretch, &askStopped, &reading);
        bool noRoom = false;
        if (!read && !recorded)
            devdata_chat_get_read_found_disk_full(source, &noRoom);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!read && !isStopping()) {
                m_failed[chat] = recorded ? Failure::RecordsLost : noRoom ? Failure::NoRoom : Failure::Unreadable;
                m_recordsErrors[chat] = recordsError;
            }
            m_ended[chat] = true;
            ++m_chatsEnded;
        }
        m_changed.notify_all();
        if (trimDue())
            QProcessMemory::giveBackFreed();
    }
    // A stop asked from outside wakes no one: a reader leaving before it took
    // a chat would leave the writer waiting for that chat's first stretch.
    m_changed.notify_all();
}

bool QChatReadAhead::readRecorded(Reading& reading, int& recordsError)
{
    const QHeldChats::Chat& chat = *m_order[reading.chat];
    int count = 0;
    for (const QRowSpool::Extent& block : chat.blocks)
        count += block.records;
    const int from = reading.chat == 0 ? m_bounds.from : 0;
    const int to = reading.chat + 1 == m_order.size() && m_bounds.to >= 0 ? std::min(m_bounds.to, count) : count;
    QRecordedMessages records(chat.records->reader(chat.blocks), chat.chat, std::max(to - from, 0));
    records.skip(from);
    while (!isStopping()) {
        ::Chat* stretch = records.next(m_limit);
        if (!stretch)
            break;
        if (!keep(reading, stretch))
            return false;
    }
    recordsError = records.error();
    return !records.failed() && !isStopping();
}

bool QChatReadAhead::trimDue()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_readSinceTrim < kMessagesBetweenTrims)
        return false;
    m_readSinceTrim = 0;
    return true;
}

bool QChatReadAhead::keep(const Reading& reading, ::Chat* stretch)
{
    uint32_t messages = 0;
    devdata_chat_get_message_count(stretch, &messages);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_readSinceTrim += messages;
    Stretch read;
    read.chat = reading.chat;
    read.reader = reading.reader;
    read.read = stretch;
    m_read.push_back(read);
    m_changed.notify_all();
    const auto waiting = [&] {
        return static_cast<std::size_t>(std::count_if(m_read.begin(), m_read.end(), [&](const Stretch& kept) {
            return kept.reader == reading.reader;
        }));
    };
    m_changed.wait(lock, [&] { return isStopping() || waiting() < m_aheadOfEachReader; });
    return !isStopping();
}

void QChatReadAhead::build()
{
    QBackgroundPriority::lowerThisThread();
    pthread_setname_np(pthread_self(), "chat-rows");
    // Each builder judges the paths with a filter of its own, and keeps its
    // chat tree builder (the days it read) while the chats are of one app's.
    QResultPathFilter paths = m_held.paths();
    std::unique_ptr<QChatTreeBuilder> builder;
    QChatTreeWorkers::Options made;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The first chat's first: the writer waits for it.
        const auto unbuilt = [this] {
            auto first = m_read.end();
            for (auto it = m_read.begin(); it != m_read.end(); ++it) {
                if (!it->building && !it->built && (first == m_read.end() || it->chat < first->chat))
                    first = it;
            }
            return first;
        };
        m_changed.wait(lock, [&] {
            return m_closing.load() || unbuilt() != m_read.end() || !m_spent.empty()
                || m_chatsEnded == m_order.size();
        });
        const auto found = unbuilt();
        if (m_closing.load() || (found == m_read.end() && m_spent.empty()))
            return;
        // Rows to build before rows to free: the writer waits for them. But
        // while the stretches come faster than they are built (read back from
        // records) there is always one to build: rows written wait to be
        // freed only so many at a time.
        if (found == m_read.end() || m_spent.size() >= m_aheadOfEachReader) {
            QTreeNode* spent = m_spent.back();
            m_spent.pop_back();
            lock.unlock();
            QFileUtil::releaseAllItem(spent);
            lock.lock();
            continue;
        }
        // A list's elements stay where they are while others come and go.
        Stretch& stretch = *found;
        stretch.building = true;
        const std::size_t chat = stretch.chat;
        ::Chat* source = stretch.read;
        lock.unlock();
        const QChatTreeWorkers::Options& options = m_order[chat]->options;
        if (!builder || !options.buildsAs(made)) {
            builder = std::make_unique<QChatTreeBuilder>(paths, options.quickMode, options.datesWithSeconds,
                                                         options.category, options.filterBit,
                                                         [this] { return isStopping(); });
            made = options;
        }
        QWhatsappMessageNode* rows = rowsOf(source, *builder);
        devdata_chat_release_stretch(source);
        lock.lock();
        stretch.read = nullptr;
        stretch.rows = rows;
        stretch.built = true;
        m_changed.notify_all();
    }
}

QWhatsappMessageNode* QChatReadAhead::rowsOf(::Chat* stretch, QChatTreeBuilder& builder) const
{
    uint32_t count = 0;
    devdata_chat_get_message_count(stretch, &count);
    QWhatsappMessageNode* rows = builder.parserMessages(stretch, 0, count);
    // Rows a stop cut short are no stretch of the chat.
    if (isStopping()) {
        QFileUtil::releaseAllItem(rows);
        return nullptr;
    }
    return rows;
}

QWhatsappMessageNode* QChatReadAhead::next(std::size_t chat)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        auto first = m_read.end();
        for (auto it = m_read.begin(); it != m_read.end();) {
            // What is left of the chats before goes once built.
            if (it->chat < chat && it->built) {
                QFileUtil::releaseAllItem(it->rows);
                it = m_read.erase(it);
                m_changed.notify_all();
                continue;
            }
            if (it->chat == chat && first == m_read.end())
                first = it;
            ++it;
        }
        if (first != m_read.end() && first->built) {
            QWhatsappMessageNode* rows = first->rows;
            m_read.erase(first);
            m_changed.notify_all();
            return rows;
        }
        if ((first == m_read.end() && chat < m_ended.size() && m_ended[chat]) || isStopping())
            return nullptr;
        m_changed.wait(lock);
    }
}

void QChatReadAhead::giveBack(QTreeNode* rows)
{
    if (!rows)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_spent.push_back(rows);
    }
    m_changed.notify_all();
}

QChatReadAhead::Failure QChatReadAhead::failure(std::size_t chat)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return chat < m_failed.size() ? m_failed[chat] : Failure::None;
}

int QChatReadAhead::recordsError(std::size_t chat)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return chat < m_recordsErrors.size() ? m_recordsErrors[chat] : 0;
}

bool QChatReadAhead::takeStretch(::Chat* stretch, void* context)
{
    const auto* reading = static_cast<const Reading*>(context);
    return reading->self->keep(*reading, stretch);
}

bool QChatReadAhead::askStopped(void* context) { return static_cast<const Reading*>(context)->self->isStopping(); }
