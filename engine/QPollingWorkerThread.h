#pragma once

#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "QRunRelay.h"

// The base of the workers that drive a job of the chat-data library from a
// thread of their own and poll its progress. While a run's thread is alive only
// that thread calls the library handle; a stop only sets the flag and wakes the
// poll, and the run then stops the library's job itself. The signals of a run
// reach the owner's thread through a relay, so that a new start silences every
// signal of the run it replaced, and a silenced stop every signal of its own.
class QPollingWorkerThread : public QThread
{
    Q_OBJECT

public:
    explicit QPollingWorkerThread(QObject* parent = nullptr);
    ~QPollingWorkerThread() override;

    bool isStopped() const;

protected:
    enum PollEnd { PollDone, PollFailed, PollStopped };

    // Stops the run under way, waits for its thread to end and voids what it
    // still has to say; then clears the stop flag for the next run.
    void beginRun();
    // The run ends at its next look at the flag.
    void requestStop();
    // Stops, and nothing the run has said or still says reaches the owner.
    void requestSilentStop();
    // Stops and waits; derived destructors call it before their members go.
    void endRun();

    // Asks read every poll interval until it gives the library's end value,
    // -1 or the stop flag is set; every other value goes to onValue. A read that
    // fails is tried again after the interval.
    PollEnd pollProgress(const std::function<bool(int&)>& read, const std::function<void(int)>& onValue);
    // Runs call on the owner's thread, unless a new run has begun by then.
    void deliver(std::function<void()> call);

private:
    // Waits one interval, cut short by a stop; true while not stopped.
    bool waitPollInterval();

    // Standard locks, which a thread sanitizer sees through.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = true;
    QRunRelay m_relay;
    // Set before the thread starts, read by it.
    quint64 m_run = 0;
};
