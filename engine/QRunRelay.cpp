#include "QRunRelay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <deque>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
// The event queue of the uninstrumented Qt library hides from the thread
// sanitizer that a posted event is handled after everything its poster did before.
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

// A turn of the receiver's event loop delivers calls for this long at most, so
// that a worker's flood of results never holds a window still...
constexpr qint64 kTurnMs = 8;
// ...but always this many, so that a few calls are delivered in one turn.
constexpr int kTurnLeastCalls = 256;

// Tells the receiver's thread that calls wait; one is queued at a time.
class WakeEvent : public QEvent
{
public:
    static QEvent::Type kind()
    {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    WakeEvent()
        : QEvent(kind())
    {
    }

    // Runs on the receiver's thread.
    ~WakeEvent() override { PARLOWE_TAKEN_OVER(&s_handOver); }
};

struct RunCall
{
    quint64 run;
    std::function<void()> call;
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
        if (event->type() != WakeEvent::kind())
            return QObject::event(event);
        deliver();
        return true;
    }

    void queue(quint64 run, std::function<void()> call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back({run, std::move(call)});
        if (!std::exchange(m_woken, true))
            wake();
    }

    std::atomic<quint64> currentRun{0};

private:
    // Calls in the order posted, those of ended runs dropped (and freed here,
    // on the receiver's thread); what is left past the turn waits for a later one.
    void deliver()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_woken = false;
        }
        // A call may destroy the receiver, and this line with it.
        const QPointer<QRunRelayTarget> alive(this);
        QElapsedTimer turn;
        turn.start();
        for (int delivered = 0;; ++delivered) {
            RunCall next;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_calls.empty())
                    return;
                const bool turnOver = delivered >= kTurnLeastCalls && turn.elapsed() >= kTurnMs;
                // Woken again before a call: one that waits in an event loop
                // of its own still lets the later calls through.
                if ((turnOver || m_calls.size() > 1) && !std::exchange(m_woken, true))
                    wake();
                if (turnOver)
                    return;
                next = std::move(m_calls.front());
                m_calls.pop_front();
            }
            if (next.run == currentRun.load())
                next.call();
            if (!alive)
                return;
        }
    }

    // Under m_mutex, which also keeps two posting workers apart for the thread
    // sanitizer in Qt's uninstrumented queue.
    void wake()
    {
        auto* event = new WakeEvent;
        PARLOWE_HANDED_OVER(&s_handOver);
        QCoreApplication::postEvent(this, event);
    }

    std::mutex m_mutex;
    std::deque<RunCall> m_calls;
    bool m_woken = false;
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
    m_target->queue(run, std::move(call));
}
