#include "QChatReadAhead.h"

#include "QBackgroundPriority.h"
#include "QChatTreeBuilder.h"
#include "QFileUtil.h"
#include "QProcessMemory.h"
#include "QResultPathFilter.h"
#include "QWhatsappMessageNode.h"

#include <QThread>

#include <algorithm>
#include <memory>

#include <pthread.h>

namespace {

// The rows' nodes take most of the time of a stretch: a few threads build
// them while the library reads the next.
constexpr int kMostBuilders = 3;
// Stretches read and not yet written: enough for the builders and the writer
// never to wait while the reader keeps up, few enough to hold a few pages' rows.
constexpr std::size_t kStretchesAhead = 4;
// The library's stretches are freed on the builders' threads, in heaps the
// reader's threads allocate from: their pages go back every so many chats.
constexpr std::size_t kChatsBetweenTrims = 16;

} // namespace

QChatReadAhead::QChatReadAhead(const QHeldChats& held, std::vector<const QHeldChats::Chat*> chats, uint32_t limit,
                               std::function<bool()> stopped)
    : m_held(held)
    , m_order(std::move(chats))
    , m_limit(std::max<uint32_t>(limit, 1))
    , m_stopped(std::move(stopped))
    , m_failed(m_order.size(), Failure::None)
{
    m_reader = std::thread([this] { read(); });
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
    m_reader.join();
    for (std::thread& builder : m_builders)
        builder.join();
    for (const Stretch& stretch : m_read) {
        devdata_chat_release_stretch(stretch.read);
        QFileUtil::releaseAllItem(stretch.rows);
    }
}

bool QChatReadAhead::isStopping() const { return m_closing.load() || m_stopped(); }

void QChatReadAhead::read()
{
    QBackgroundPriority::lowerThisThread();
    // Named for a profile of the export.
    pthread_setname_np(pthread_self(), "chat-readahead");
    for (std::size_t chat = 0; chat < m_order.size() && !isStopping(); ++chat) {
        m_reading = chat;
        ::Chat* source = m_order[chat]->chat;
        const bool read = devdata_chat_read_messages_in_stretches(source, m_limit, &takeStretch, &askStopped, this);
        bool noRoom = false;
        if (!read)
            devdata_chat_get_read_found_disk_full(source, &noRoom);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!read && !isStopping())
            m_failed[chat] = noRoom ? Failure::NoRoom : Failure::Unreadable;
        m_ended = chat + 1;
        m_changed.notify_all();
        if (chat % kChatsBetweenTrims == kChatsBetweenTrims - 1)
            QProcessMemory::giveBackFreed();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = m_order.size();
    m_changed.notify_all();
}

bool QChatReadAhead::keep(std::size_t chat, ::Chat* stretch)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    Stretch read;
    read.chat = chat;
    read.read = stretch;
    m_read.push_back(read);
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return isStopping() || m_read.size() < kStretchesAhead; });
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
        const auto unbuilt = [this] {
            return std::find_if(m_read.begin(), m_read.end(),
                                [](const Stretch& stretch) { return !stretch.building && !stretch.built; });
        };
        m_changed.wait(lock, [&] { return m_closing.load() || unbuilt() != m_read.end() || m_ended == m_order.size(); });
        const auto found = unbuilt();
        if (m_closing.load() || found == m_read.end())
            return;
        // A deque's elements stay where they are while others come and go at its ends.
        Stretch& stretch = *found;
        stretch.building = true;
        const std::size_t chat = stretch.chat;
        ::Chat* source = stretch.read;
        lock.unlock();
        const QChatTreeWorkers::Options& options = m_order[chat]->options;
        if (!builder || options.category != made.category || options.filterBit != made.filterBit
            || options.quickMode != made.quickMode || options.datesWithSeconds != made.datesWithSeconds) {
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
        while (!m_read.empty() && m_read.front().chat < chat && m_read.front().built) {
            QFileUtil::releaseAllItem(m_read.front().rows);
            m_read.pop_front();
            m_changed.notify_all();
        }
        if (!m_read.empty() && m_read.front().chat == chat && m_read.front().built) {
            QWhatsappMessageNode* rows = m_read.front().rows;
            m_read.pop_front();
            m_changed.notify_all();
            return rows;
        }
        const bool noneLeft = m_read.empty() || m_read.front().chat > chat;
        if ((noneLeft && m_ended > chat) || isStopping())
            return nullptr;
        m_changed.wait(lock);
    }
}

QChatReadAhead::Failure QChatReadAhead::failure(std::size_t chat)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return chat < m_failed.size() ? m_failed[chat] : Failure::None;
}

bool QChatReadAhead::takeStretch(::Chat* stretch, void* context)
{
    auto* self = static_cast<QChatReadAhead*>(context);
    return self->keep(self->m_reading, stretch);
}

bool QChatReadAhead::askStopped(void* context) { return static_cast<QChatReadAhead*>(context)->isStopping(); }
