#include "QChatTreeWorkers.h"

#include "QChatTreeBuilder.h"
#include "QFileUtil.h"
#include "QRecordedMessages.h"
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

// A chat's tree and what goes with it, handed over once built.
struct BuiltTree
{
    QWhatsappMessageNode* session = nullptr;
    int rows = 0;
    QOutlineFiles files;
    std::vector<QWhatsappMessageNode*> starred;
    // The starred copies written to records instead.
    QRowSpool::Extent starredBlock;
    int starredRows = 0;
    // Where its messages were written as records, a block a part.
    std::vector<QRowSpool::Extent> messageBlocks;

    void release()
    {
        QFileUtil::releaseAllItem(session);
        for (QWhatsappMessageNode* copy : starred)
            QFileUtil::releaseAllItem(copy);
        session = nullptr;
        starred.clear();
    }
};

struct BuiltChat
{
    bool done = false;
    BuiltTree tree;
    // Until done: the parts added and not taken by a thread, in the chat's
    // order (its stretches, then the chat itself); whether the chat itself
    // was added; whether the chat waits for a thread or one has it; and what
    // its outline holds of the parts taken.
    std::deque<Chat*> parts;
    bool whole = false;
    bool queued = false;
    QChatTreeBuilder::OutlinePtr outline;
    std::vector<QRowSpool::Extent> messageBlocks;
};

// The library gets a part back: a stretch is freed, the chat keeps its fields.
void releasePart(const Chat* chat, Chat* part)
{
    if (part == chat)
        devdata_chat_release_messages(part);
    else
        devdata_chat_release_stretch(part);
}

} // namespace

struct QChatTreeWorkers::Run
{
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex (but for an outline, which only the thread that has
    // its chat touches): the chats with parts that no thread has, and every
    // chat added, built or not.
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
    // The parts no thread took (they all failed) still hold their messages.
    for (auto& chat : m_run->chats) {
        for (Chat* part : chat.second.parts)
            releasePart(chat.first, part);
        chat.second.tree.release();
    }
}

void QChatTreeWorkers::add(Chat* chat)
{
    addPart(chat, chat);
}

void QChatTreeWorkers::addStretch(Chat* chat, Chat* stretch)
{
    if (stretch)
        addPart(chat, stretch);
}

void QChatTreeWorkers::addPart(Chat* chat, Chat* part)
{
    Run& run = *m_run;
    std::unique_lock<std::mutex> lock(run.mutex);
    const auto found = run.chats.find(chat);
    if (!chat || (found != run.chats.end() && found->second.whole)) {
        // The chat itself comes once; a stretch after it has no outline to go to.
        lock.unlock();
        if (part != chat)
            devdata_chat_release_stretch(part);
        return;
    }
    if (run.closed) {
        // Nothing builds it any more: the library gets it back at once.
        lock.unlock();
        releasePart(chat, part);
        return;
    }
    BuiltChat& built = run.chats[chat];
    built.parts.push_back(part);
    built.whole = part == chat;
    if (!built.queued) {
        built.queued = true;
        run.waiting.push_back(chat);
    }
    run.waitingMessages += messagesOf(part);
    run.changed.notify_all();
    if (m_options.outline)
        run.changed.wait(lock, [&run] { return run.waitingMessages <= kMostWaitingMessages || run.closed; });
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
    m_messageBlocks.assign(count, {});
    for (uint32_t i = 0; i < count && !m_stopped(); ++i) {
        BuiltTree chat;
        if (order[i]) {
            std::unique_lock<std::mutex> lock(run.mutex);
            BuiltChat& built = run.chats[order[i]];
            run.changed.wait(lock, [&run, &built] { return built.done || run.running == 0; });
            if (!built.done)
                break;
            std::swap(chat, built.tree);
        }
        m_messageBlocks[i] = std::move(chat.messageBlocks);
        if (chat.starredBlock.records > 0) {
            m_starredBlocks.push_back(chat.starredBlock);
            m_starredRows += chat.starredRows;
        }
        deliver(i, chat.session, chat.rows, chat.files, chat.starred);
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

std::vector<QRowSpool::Extent> QChatTreeWorkers::messageBlocks(uint32_t index) const
{
    return index < m_messageBlocks.size() ? m_messageBlocks[index] : std::vector<QRowSpool::Extent>();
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
        Chat* chat = nullptr;
        {
            std::unique_lock<std::mutex> lock(run.mutex);
            run.changed.wait(lock, [&run] { return !run.waiting.empty() || run.closed; });
            if (run.waiting.empty())
                return;
            chat = run.waiting.front();
            run.waiting.pop_front();
        }
        takeParts(builder, chat);
    }
}

void QChatTreeWorkers::takeParts(QChatTreeBuilder& builder, Chat* chat) const
{
    Run& run = *m_run;
    BuiltChat* built = nullptr;
    for (;;) {
        Chat* part = nullptr;
        {
            std::lock_guard<std::mutex> lock(run.mutex);
            built = &run.chats[chat];
            if (built->parts.empty()) {
                built->queued = false;
                return;
            }
            part = built->parts.front();
            built->parts.pop_front();
        }
        // The tree holds what it needs: the library's copy of the chat need
        // not sit beside it while the other chats are built; an outlined chat's
        // are read again when they are needed. After a stop the messages go unbuilt.
        struct Release
        {
            Chat* chat;
            Chat* part;
            Run& run;
            std::size_t messages;
            ~Release()
            {
                releasePart(chat, part);
                std::lock_guard<std::mutex> lock(run.mutex);
                run.waitingMessages -= messages;
                run.changed.notify_all();
            }
        } release{chat, part, run, messagesOf(part)};
        if (m_options.outline && !m_stopped()) {
            if (!built->outline)
                built->outline = builder.beginOutline(part, true);
            if (built->outline)
                builder.outlineMessages(*built->outline, part);
            if (built->outline && m_messageRecords)
                QRecordedMessages::keep(*m_messageRecords, part, built->messageBlocks);
        }
        if (part != chat)
            continue;
        BuiltTree tree;
        if (!m_stopped() && m_options.outline && built->outline)
            tree.session = builder.finishOutline(*built->outline, chat, &tree.starred, &tree.rows, &tree.files);
        else if (!m_stopped() && !m_options.outline)
            tree.session = builder.parserSessionData(chat, &tree.starred);
        built->outline.reset();
        tree.messageBlocks = std::move(built->messageBlocks);
        if (m_starredRecords && m_options.outline && !tree.starred.empty())
            tree.starredBlock = QStarredCopy::keep(*m_starredRecords, tree.starred, tree.starredRows);
        std::lock_guard<std::mutex> lock(run.mutex);
        built->tree = std::move(tree);
        built->done = true;
        run.changed.notify_all();
    }
}
