#include "QWorkerThreadsAtExit.h"

#include "MMLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

struct Watched
{
    QPointer<QObject> owner;
    std::function<void()> stop;
};

// Never destroyed: a thread the teardown gave up on may still reach it while
// the process exits.
struct State
{
    std::mutex lock;
    std::condition_variable changed;
    int threads = 0;
    int posting = 0;
    // No thread begins.
    bool stopping = false;
    // Nothing is posted.
    bool closed = false;
    std::map<int, Watched> watched;
    int lastId = 0;
    // A child of the application the teardown is installed on, so that the
    // next application installs it again.
    QPointer<QObject> armedFor;
};

State& state()
{
    static State* const all = new State;
    return *all;
}

void tearDown()
{
    State& all = state();
    std::map<int, Watched> watched;
    {
        const std::lock_guard<std::mutex> guard(all.lock);
        all.stopping = true;
        watched = all.watched;
    }
    for (const auto& entry : watched) {
        if (entry.second.owner)
            entry.second.stop();
    }
    std::unique_lock<std::mutex> guard(all.lock);
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(QWorkerThreadsAtExit::kWaitMilliseconds);
    if (!all.changed.wait_until(guard, deadline, [&all] { return all.threads == 0; }))
        MMLog("[UI] %d worker threads still run as the application ends", all.threads);
    all.closed = true;
    all.changed.wait_until(guard, deadline, [&all] { return all.posting == 0; });
    guard.unlock();
    // What the ended threads left to be freed goes with the application.
    for (const auto& entry : watched) {
        if (entry.second.owner)
            QCoreApplication::sendPostedEvents(entry.second.owner, QEvent::DeferredDelete);
    }
}

// With the lock held. The application's own thread installs the teardown.
void arm(State& all)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread() || all.armedFor)
        return;
    all.armedFor = new QObject(application);
    all.stopping = false;
    all.closed = false;
    qAddPostRoutine(&tearDown);
}

} // namespace

int QWorkerThreadsAtExit::watch(QObject* owner, std::function<void()> stop)
{
    State& all = state();
    const std::lock_guard<std::mutex> guard(all.lock);
    arm(all);
    all.watched[++all.lastId] = Watched{owner, std::move(stop)};
    return all.lastId;
}

void QWorkerThreadsAtExit::unwatch(int id)
{
    State& all = state();
    const std::lock_guard<std::mutex> guard(all.lock);
    all.watched.erase(id);
}

bool QWorkerThreadsAtExit::threadBegins()
{
    State& all = state();
    const std::lock_guard<std::mutex> guard(all.lock);
    arm(all);
    if (all.stopping)
        return false;
    ++all.threads;
    return true;
}

void QWorkerThreadsAtExit::threadEnds()
{
    State& all = state();
    {
        const std::lock_guard<std::mutex> guard(all.lock);
        --all.threads;
    }
    all.changed.notify_all();
}

bool QWorkerThreadsAtExit::post(const std::function<void()>& handOver)
{
    State& all = state();
    {
        const std::lock_guard<std::mutex> guard(all.lock);
        if (all.closed)
            return false;
        ++all.posting;
    }
    handOver();
    {
        const std::lock_guard<std::mutex> guard(all.lock);
        --all.posting;
    }
    all.changed.notify_all();
    return true;
}
