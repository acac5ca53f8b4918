#include "QChatTreeWorkers.h"

#include "QChatTreeBuilder.h"
#include "QFileUtil.h"
#include "QStarredCopy.h"
#include "QWhatsappMessageNode.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <unordered_map>

#include <pthread.h>

namespace {

// More threads buy little: the caller hands the trees over one by one.
constexpr int kMostThreads = 6;
// Outlining, the messages the library may hold for the threads beyond the
// chat it hands over: it reads on once they are built, so that it never holds
// every chat when the threads fall behind.
constexpr std::size_t kMostWaitingMessages = 50000;

std::size_t messagesOf(const Chat* chat)
{
    uint32_t count = 0;
    devdata_chat_get_message_count(chat, &count);
    return count;
}

struct BuiltChat
{
    bool done = false;
    QWhatsappMessageNode* session = nullptr;
    int rows = 0;
    std::vector<QWhatsappMessageNode*> starred;
    // The starred copies written to records instead.
    QRowSpool::Extent starredBlock;
    int starredRows = 0;

    void release()
    {
        QFileUtil::releaseAllItem(session);
        for (QWhatsappMessageNode* copy : starred)
            QFileUtil::releaseAllItem(copy);
        session = nullptr;
        starred.clear();
    }
};

} // namespace

struct QChatTreeWorkers::Run
{
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex: the chats added and not yet taken by a thread, and
    // every chat added, built or not.
    std::deque<Chat*> waiting;
    std::unordered_map<const Chat*, BuiltChat> chats;
    // The messages of the chats added and not released yet.
    std::size_t waitingMessages = 0;
    // No chat is added any more.
    bool closed = false;
    int running = 0;
    std::vector<std::future<void>> workers;
};

QChatTreeWorkers::QChatTreeWorkers(const QResultPathFilter& paths, const Options& options,
                                   std::function<bool()> stopped)
    : m_paths(paths)
    , m_options(options)
    , m_stopped(std::move(stopped))
    , m_run(new Run)
{
    const int threads = std::min(std::max(1, QThread::idealThreadCount()), kMostThreads);
    m_run->running = threads;
    for (int i = 0; i < threads; ++i)
        m_run->workers.push_back(std::async(std::launch::async, [this] { work(); }));
}

QChatTreeWorkers::~QChatTreeWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_run->mutex);
        m_run->closed = true;
        m_run->changed.notify_all();
    }
    for (std::future<void>& worker : m_run->workers)
        worker.wait();
    // A chat no thread took (they all failed) still holds its messages.
    for (Chat* chat : m_run->waiting)
        devdata_chat_release_messages(chat);
    for (auto& chat : m_run->chats)
        chat.second.release();
}

void QChatTreeWorkers::add(Chat* chat)
{
    std::unique_lock<std::mutex> lock(m_run->mutex);
    if (!chat || m_run->chats.count(chat))
        return;
    if (m_run->closed) {
        // Nothing builds it any more: the library gets it back at once.
        lock.unlock();
        devdata_chat_release_messages(chat);
        return;
    }
    m_run->chats.emplace(chat, BuiltChat());
    m_run->waiting.push_back(chat);
    m_run->waitingMessages += messagesOf(chat);
    m_run->changed.notify_all();
    if (m_options.outline) {
        Run& run = *m_run;
        run.changed.wait(lock, [&run] { return run.waitingMessages <= kMostWaitingMessages || run.closed; });
    }
}

void QChatTreeWorkers::build(const ChatData* data, const Deliver& deliver)
{
    uint32_t count = 0;
    devdata_chat_data_get_chat_count(data, &count);
    std::vector<Chat*> order(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        devdata_chat_data_get_chat_index_at(data, i, &order[i]);
        add(order[i]);
    }
    Run& run = *m_run;
    for (uint32_t i = 0; i < count && !m_stopped(); ++i) {
        BuiltChat chat;
        if (order[i]) {
            std::unique_lock<std::mutex> lock(run.mutex);
            BuiltChat& built = run.chats[order[i]];
            run.changed.wait(lock, [&run, &built] { return built.done || run.running == 0; });
            if (!built.done)
                break;
            std::swap(chat, built);
        }
        if (chat.starredBlock.records > 0) {
            m_starredBlocks.push_back(chat.starredBlock);
            m_starredRows += chat.starredRows;
        }
        deliver(i, chat.session, chat.rows, chat.starred);
    }
    {
        std::lock_guard<std::mutex> lock(run.mutex);
        run.closed = true;
        run.changed.notify_all();
    }
    for (std::future<void>& worker : run.workers)
        worker.wait();
    for (std::future<void>& worker : run.workers)
        worker.get();
    run.workers.clear();
}

void QChatTreeWorkers::work() const
{
    Run& run = *m_run;
    // However the work ends (done, stopped or failed), no chat is added any
    // more and the caller learns that this worker is gone.
    struct Leaving
    {
        Run& run;
        ~Leaving()
        {
            std::lock_guard<std::mutex> lock(run.mutex);
            run.closed = true;
            --run.running;
            run.changed.notify_all();
        }
    } leaving{run};
    // Named for a profile of the scan.
    pthread_setname_np(pthread_self(), "chat-trees");
    QResultPathFilter paths = m_paths;
    QChatTreeBuilder builder(paths, m_options.quickMode, m_options.datesWithSeconds, m_options.category,
                             m_options.filterBit, m_stopped);
    for (;;) {
        Chat* source = nullptr;
        {
            std::unique_lock<std::mutex> lock(run.mutex);
            run.changed.wait(lock, [&run] { return !run.waiting.empty() || run.closed; });
            if (run.waiting.empty())
                return;
            source = run.waiting.front();
            run.waiting.pop_front();
        }
        BuiltChat chat;
        // The tree holds what it needs: the library's copy of the chat need
        // not sit beside it while the other chats are built; an outlined chat's
        // are read again when they are needed. After a stop the messages go unbuilt.
        struct Release
        {
            Chat* chat;
            Run& run;
            std::size_t messages;
            ~Release()
            {
                devdata_chat_release_messages(chat);
                std::lock_guard<std::mutex> lock(run.mutex);
                run.waitingMessages -= messages;
                run.changed.notify_all();
            }
        } release{source, run, messagesOf(source)};
        if (!m_stopped())
            chat.session = m_options.outline ? builder.parserSessionOutline(source, &chat.starred, &chat.rows)
                                             : builder.parserSessionData(source, &chat.starred);
        if (m_starredRecords && m_options.outline && !chat.starred.empty())
            chat.starredBlock = QStarredCopy::keep(*m_starredRecords, chat.starred, chat.starredRows);
        chat.done = true;
        std::lock_guard<std::mutex> lock(run.mutex);
        std::swap(run.chats[source], chat);
        run.changed.notify_all();
    }
}
