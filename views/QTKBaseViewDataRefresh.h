#pragma once

#include "QUtilThread.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <atomic>
#include <memory>
#include <mutex>

class IBaseChunk;

// Prepares the heavy content of painted rows off the GUI thread, newest request
// first, on one or more worker threads. Prepared chunks stay locked in a
// bounded buffer; the oldest is released when it is full. Subclasses load,
// release and report the data. No lock is held while a chunk's data is made,
// so the GUI thread never waits for it: a chunk removed (or a worker stopped)
// meanwhile is dropped when its worker lets go of it, never touched again.
// Subclasses must call destroy() in their destructor; an owner that must not
// wait frees the object with retire(). The application's end stops the
// workers and waits for them (QWorkerThreadsAtExit), retired or not; what they
// hand to the GUI thread goes through it.
class QTKBaseViewDataRefresh : public QObject, public QUtilThread
{
    Q_OBJECT

public:
    static constexpr int kListMax = 50;
    static constexpr int kBufferMax = 200;

    explicit QTKBaseViewDataRefresh(QObject* parent = nullptr);
    ~QTKBaseViewDataRefresh() override;

    // 0 or less: no limit on pending requests.
    void setListMax(int max);
    void setBufferMax(int max);
    // Threads that make data at once, so that a slow chunk holds only its
    // own; set before the first request.
    void setWorkers(int workers);
    // The chunks go to the front in their order; a pending one moves there.
    void addDataList(QList<IBaseChunk*>& chunks);
    // A chunk must leave the worker this way before it is freed. Never waits.
    void removeChunk(IBaseChunk* chunk);
    void addBufferList(IBaseChunk* chunk);
    void releaseAllBuffer();
    // The chunk's data is made again: it leaves the buffer (not released; it
    // is locked again when served) for the back of the requests, behind every
    // row asked for meanwhile.
    void requestAgain(IBaseChunk* chunk);
    // Long refreshData work polls this to give up early.
    bool refreshIsStopped() const;
    // Asks the workers to stop and releases the buffer; never waits for them.
    void stop();
    // Stops the workers and releases the buffer. Never returns while a worker
    // still runs, so the object may be freed afterwards: for destructors.
    void destroy();
    // Stops the workers and frees this object once the last of them ended (at
    // once when none runs); the GUI thread never waits for one.
    void retire();
    // Stops the workers, releases the buffer and starts new ones; pending
    // requests stay. Never waits for the old workers, which drop what they
    // hold. False when no thread could start.
    bool resetRefresh();

protected:
    // Run on a worker thread with no lock held; unLockData also on the caller's thread.
    virtual void lockData(IBaseChunk* chunk) = 0;
    virtual void unLockData(IBaseChunk* chunk) = 0;
    virtual void refreshData(IBaseChunk* chunk) = 0;
    // On each worker thread before its first chunk.
    virtual void onWorkerStarted() {}
    // On the caller's thread when the workers are asked to stop: work in hand
    // may be given up.
    virtual void onStopAsked() {}
    // On the caller's thread when the owner lets go (retire): its chunks may
    // be freed from now on, so nothing that comes back may touch them.
    virtual void onRetired() {}
    void OnExecute() override;

private:
    // What a worker thread still touches after its last call into this object.
    struct Lifetime
    {
        std::mutex lock;
        int running = 0;
        bool retiring = false;
    };

    IBaseChunk* takeNextRequest();
    void serve(IBaseChunk* chunk, int generation);
    bool stoppedFor(int generation) const;
    // Called with the buffer lock held.
    void makeRoomInBuffer();
    bool start();
    void waitUntilStopped();

    // Standard locks, which the thread sanitizer sees (the system's Qt is not built with it).
    std::recursive_mutex m_requestLock;
    std::recursive_mutex m_bufferLock;
    QList<IBaseChunk*> m_requests;
    QList<IBaseChunk*> m_buffer;
    // Taken from the requests and not yet served; removeChunk and stop clear
    // them so that their workers drop chunks that may be freed.
    QSet<IBaseChunk*> m_inHand;
    std::atomic<int> m_listMax { kListMax };
    std::atomic<int> m_bufferMax { kBufferMax };
    std::atomic<int> m_workers { 1 };
    std::atomic<bool> m_stopRequested { false };
    // Workers of an earlier generation stop; resetRefresh starts a new one.
    std::atomic<int> m_generation { 0 };
    bool m_started = false;
    int m_atExit = 0;
    const std::shared_ptr<Lifetime> m_lifetime = std::make_shared<Lifetime>();
};
