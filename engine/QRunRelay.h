#pragma once

#include <QtGlobal>

#include <functional>

class QObject;
class QRunRelayTarget;

// The one way a worker's results reach its owner's thread: every result is
// posted with the run that produced it and delivered only while that run is
// still the worker's current one. A new start or a stop that must silence the
// run ends it, and whatever it still has in the queue is dropped (and freed
// with the call) instead of reaching receivers of a later run. A flood of
// results is delivered over several turns of the receiver's event loop, so
// that the window it feeds still paints and answers meanwhile.
class QRunRelay
{
public:
    // Calls run on the receiver's thread; those still queued when the receiver
    // goes are dropped.
    explicit QRunRelay(QObject* receiver);
    QRunRelay(const QRunRelay&) = delete;
    QRunRelay& operator=(const QRunRelay&) = delete;

    // Ends every run so far and names the next one.
    quint64 beginRun();
    // Ends the current run; nothing it posted or posts is delivered.
    void endRun();
    // Queues call to the receiver's thread for run; safe from any thread.
    void post(quint64 run, std::function<void()> call);
    // Whether run is still the current one: a call that hands over several
    // results stops at the first one a stop or a new start made unwanted.
    bool isCurrent(quint64 run) const;

private:
    // A child of the receiver, so that it follows it to any thread.
    QRunRelayTarget* m_target;
};
