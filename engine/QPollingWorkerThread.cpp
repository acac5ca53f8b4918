/*
 * A stop sets the flag under the mutex and wakes a waiting poll. endRun then waits for the thread,
 * and beginRun ends the last run and takes a new run number from the relay before clearing the
 * flag. Whatever a run delivers goes through the relay tagged with that number, so the relay can
 * tell its calls from those of a later run.
 */
#include "QPollingWorkerThread.h"

#include <chrono>

#include "QEngineDefine.h"

QPollingWorkerThread::QPollingWorkerThread(QObject* parent)
    : QThread(parent)
    , m_relay(this)
{
    // Emitted on the run's thread as it ends: whoever has waited for the
    // thread then takes the lock after everything the run did.
    connect(this, &QThread::finished, this, [this] { std::lock_guard<std::mutex> lock(m_mutex); },
            Qt::DirectConnection);
}

QPollingWorkerThread::~QPollingWorkerThread()
{
    endRun();
}

bool QPollingWorkerThread::isStopped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

void QPollingWorkerThread::beginRun()
{
    // Ending first means the old thread has stopped reading m_run before it is replaced.
    endRun();
    m_run = m_relay.beginRun();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = false;
}

void QPollingWorkerThread::requestStop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    m_wake.notify_all();
}

void QPollingWorkerThread::requestSilentStop()
{
    requestStop();
    // The relay's run ends after the flag is set, so nothing delivered from then on reaches the
    // owner.
    m_relay.endRun();
}

void QPollingWorkerThread::endRun()
{
    requestStop();
    wait();
    std::lock_guard<std::mutex> lock(m_mutex);
}

bool QPollingWorkerThread::waitPollInterval()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A stop set before the lock is taken skips the wait; one set during the wait ends it through
    // notify_all.
    if (!m_stopped)
        m_wake.wait_for(lock, std::chrono::milliseconds(TK_ENGINE::kLibraryPollMillis));
    return !m_stopped;
}

QPollingWorkerThread::PollEnd QPollingWorkerThread::pollProgress(const std::function<bool(int&)>& read,
                                                                 const std::function<void(int)>& onValue)
{
    while (!isStopped()) {
        int value = 0;
        if (read(value)) {
            if (value == TK_ENGINE::kLibraryProgressMax)
                return PollDone;
            if (value == TK_ENGINE::kLibraryProgressFailed)
                return PollFailed;
            onValue(value);
        }
        // A failed read also waits, so the library is asked at most once an interval; the loop
        // checks the flag itself and ignores the return.
        waitPollInterval();
    }
    return PollStopped;
}

void QPollingWorkerThread::deliver(std::function<void()> call)
{
    m_relay.post(m_run, std::move(call));
}
