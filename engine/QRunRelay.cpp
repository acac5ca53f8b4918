#include "QRunRelay.h"

#include <QMetaObject>
#include <QObject>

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

QRunRelay::QRunRelay(QObject* receiver)
    : m_receiver(receiver)
{
}

quint64 QRunRelay::beginRun()
{
    return ++m_run;
}

void QRunRelay::endRun()
{
    ++m_run;
}

void QRunRelay::post(quint64 run, std::function<void()> call)
{
    PARLOWE_HANDED_OVER(this);
    QMetaObject::invokeMethod(
        m_receiver,
        [this, run, call = std::move(call)] {
            PARLOWE_TAKEN_OVER(this);
            if (run == m_run.load())
                call();
        },
        Qt::QueuedConnection);
}
