#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>

class QObject;

// Brings calls made on other threads to one object's thread, and drops the
// calls of a run that a newer run has replaced by the time they arrive, so that
// a caller who starts a worker again never hears from the earlier run.
class QRunRelay
{
public:
    // The receiver owns the relay; calls still queued when it goes are dropped.
    explicit QRunRelay(QObject* receiver);
    QRunRelay(const QRunRelay&) = delete;
    QRunRelay& operator=(const QRunRelay&) = delete;

    // Voids every call posted so far that has not run yet.
    void beginRun();
    // Queues call to the receiver's thread; safe from any thread.
    void post(std::function<void()> call);

private:
    QObject* m_receiver;
    std::atomic<quint64> m_run{0};
};
