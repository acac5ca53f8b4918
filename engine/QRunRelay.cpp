#include "QRunRelay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
// The event queue of the uninstrumented Qt library hides from the thread
// sanitizer that a posted call runs after everything its poster did before.
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define PARLOWE_HANDED_OVER(address) __tsan_release(address)
#define PARLOWE_TAKEN_OVER(address) __tsan_acquire(address)
#else
#define PARLOWE_HANDED_OVER(address) static_cast<void>(address)
#define PARLOWE_TAKEN_OVER(address) static_cast<void>(address)
#endif

namespace {

// What the relay hands over, as the thread sanitizer is told.
char s_handOver;

// The calls of a relay not yet freed.
class CallsInFlight
{
public:
    void add()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_calls;
    }

    void remove()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_calls == 0)
            m_changed.notify_all();
    }

    // Until none is in flight or ended says so.
    void wait(const std::function<bool()>& ended)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_calls == 0 || ended(); });
    }

    void wakeWaiters()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_calls = 0;
};

// The calls of the event this thread is deleting: counted out once its memory is freed.
thread_local std::shared_ptr<CallsInFlight> t_deleting;

class RunCallEvent : public QEvent
{
public:
    static QEvent::Type kind()
    {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    RunCallEvent(quint64 run, std::function<void()> call, std::shared_ptr<CallsInFlight> calls)
        : QEvent(kind())
        , run(run)
        , call(std::move(call))
        , m_calls(std::move(calls))
    {
        m_calls->add();
    }

    // Runs on the receiver's thread, whether the call ran or was dropped.
    ~RunCallEvent() override
    {
        PARLOWE_TAKEN_OVER(&s_handOver);
        t_deleting = std::move(m_calls);
    }

    // After the destructor, the call and its captures freed: the event's own
    // memory is the poster's last block this thread frees.
    static void operator delete(void* memory)
    {
        ::operator delete(memory);
        if (std::shared_ptr<CallsInFlight> calls = std::move(t_deleting))
            calls->remove();
    }

    const quint64 run;
    const std::function<void()> call;

private:
    std::shared_ptr<CallsInFlight> m_calls;
};

} // namespace

class QRunRelayTarget : public QObject
{
public:
    explicit QRunRelayTarget(QObject* receiver)
        : QObject(receiver)
    {
    }

    bool event(QEvent* event) override
    {
        PARLOWE_TAKEN_OVER(&s_handOver);
        if (event->type() != RunCallEvent::kind())
            return QObject::event(event);
        auto* runCall = static_cast<RunCallEvent*>(event);
        if (runCall->run == currentRun.load())
            runCall->call();
        return true;
    }

    std::atomic<quint64> currentRun{0};
    const std::shared_ptr<CallsInFlight> calls = std::make_shared<CallsInFlight>();
};

QRunRelay::QRunRelay(QObject* receiver)
    : m_target(new QRunRelayTarget(receiver))
{
}

quint64 QRunRelay::beginRun()
{
    const quint64 run = ++m_target->currentRun;
    m_target->calls->wakeWaiters();
    return run;
}

void QRunRelay::endRun()
{
    ++m_target->currentRun;
    m_target->calls->wakeWaiters();
}

bool QRunRelay::isCurrent(quint64 run) const
{
    return run == m_target->currentRun.load();
}

void QRunRelay::waitUntilTaken(quint64 run)
{
    m_target->calls->wait([this, run] { return !isCurrent(run); });
}

void QRunRelay::post(quint64 run, std::function<void()> call)
{
    auto* event = new RunCallEvent(run, std::move(call), m_target->calls);
    // Qt guards its event queues with locks the thread sanitizer cannot see;
    // posting under a standard one keeps two posting workers apart for it too.
    static std::mutex posting;
    std::lock_guard<std::mutex> lock(posting);
    PARLOWE_HANDED_OVER(&s_handOver);
    QCoreApplication::postEvent(m_target, event);
}
