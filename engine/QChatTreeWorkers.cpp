#include "QChatTreeWorkers.h"

#include "QChatTreeBuilder.h"
#include "QFileUtil.h"
#include "QProcessMemory.h"
#include "QWhatsappMessageNode.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

// More threads buy little: the caller hands the trees over one by one.
constexpr int kMostThreads = 6;
constexpr uint32_t kChatsBetweenTrims = 16;

struct BuiltChat
{
    bool done = false;
    QWhatsappMessageNode* session = nullptr;
    std::vector<QWhatsappMessageNode*> starred;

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
    const ChatData* data = nullptr;
    uint32_t count = 0;
    std::atomic<uint32_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex.
    std::vector<BuiltChat> chats;
    int running = 0;
};

QChatTreeWorkers::QChatTreeWorkers(const QResultPathFilter& paths, const Options& options,
                                   std::function<bool()> stopped)
    : m_paths(paths)
    , m_options(options)
    , m_stopped(std::move(stopped))
{
}

void QChatTreeWorkers::build(const ChatData* data, const Deliver& deliver)
{
    Run run;
    run.data = data;
    devdata_chat_data_get_chat_count(data, &run.count);
    if (run.count == 0)
        return;
    run.chats.resize(run.count);
    const int threads = std::min({std::max(1, QThread::idealThreadCount()), kMostThreads, static_cast<int>(run.count)});
    run.running = threads;
    std::vector<std::future<void>> workers;
    for (int i = 0; i < threads; ++i)
        workers.push_back(std::async(std::launch::async, [this, &run] { work(run); }));

    for (uint32_t i = 0; i < run.count && !m_stopped(); ++i) {
        BuiltChat chat;
        {
            std::unique_lock<std::mutex> lock(run.mutex);
            run.changed.wait(lock, [&run, i] { return run.chats[i].done || run.running == 0; });
            if (!run.chats[i].done)
                break;
            std::swap(chat, run.chats[i]);
        }
        deliver(i, chat.session, chat.starred);
        // The freed messages may lie in heaps these threads do not allocate
        // from (the parse threads'): their pages go back now, not at the end.
        if (i % kChatsBetweenTrims == kChatsBetweenTrims - 1)
            QProcessMemory::giveBackFreed();
    }
    for (std::future<void>& worker : workers)
        worker.wait();
    for (BuiltChat& chat : run.chats)
        chat.release();
    for (std::future<void>& worker : workers)
        worker.get();
}

void QChatTreeWorkers::work(Run& run) const
{
    // However the work ends (done, stopped or failed), no chat is taken any
    // more and the caller learns that this worker is gone.
    struct Leaving
    {
        Run& run;
        ~Leaving()
        {
            run.next = run.count;
            std::lock_guard<std::mutex> lock(run.mutex);
            --run.running;
            run.changed.notify_all();
        }
    } leaving{run};
    QResultPathFilter paths = m_paths;
    QChatTreeBuilder builder(paths, m_options.quickMode, m_options.datesWithSeconds, m_options.category,
                             m_options.filterBit, m_stopped);
    for (uint32_t i = 0; !m_stopped() && (i = run.next++) < run.count;) {
        BuiltChat chat;
        Chat* source = nullptr;
        if (devdata_chat_data_get_chat_index_at(run.data, i, &source) && source) {
            chat.session = builder.parserSessionData(source, &chat.starred);
            // The tree holds what it needs: the library's copy of the chat
            // need not sit beside it while the other chats are built.
            devdata_chat_release_messages(source);
        }
        chat.done = true;
        std::lock_guard<std::mutex> lock(run.mutex);
        std::swap(run.chats[i], chat);
        run.changed.notify_all();
    }
}
