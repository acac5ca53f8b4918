#include "QRunRelay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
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

class RunCallEvent : public QEvent
{
public:
    static QEvent::Type kind()
    {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    RunCallEvent(quint64 run, std::function<void()> call)
        : QEvent(kind())
        , run(run)
        , call(std::move(call))
    {
    }

    // Runs on the receiver's thread, whether the call ran or was dropped.
    ~RunCallEvent() override { PARLOWE_TAKEN_OVER(&s_handOver); }

    const quint64 run;
    const std::function<void()> call;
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
};

QRunRelay::QRunRelay(QObject* receiver)
    : m_target(new QRunRelayTarget(receiver))
{
}

quint64 QRunRelay::beginRun()
{
    return ++m_target->currentRun;
}

void QRunRelay::endRun()
{
    ++m_target->currentRun;
}

bool QRunRelay::isCurrent(quint64 run) const
{
    return run == m_target->currentRun.load();
}

void QRunRelay::post(quint64 run, std::function<void()> call)
{
    auto* event = new RunCallEvent(run, std::move(call));
    // Qt guards its event queues with locks the thread sanitizer cannot see;
    // posting under a standard one keeps two posting workers apart for it too.
    static std::mutex posting;
    std::lock_guard<std::mutex> lock(posting);
    PARLOWE_HANDED_OVER(&s_handOver);
    QCoreApplication::postEvent(m_target, event);
}
