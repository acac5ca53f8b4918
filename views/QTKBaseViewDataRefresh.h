#pragma once

#include "QUtilThread.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <mutex>

class IBaseChunk;

// Prepares the heavy content of painted rows off the GUI thread, newest request
// first. Prepared chunks stay locked in a bounded buffer; the oldest is released
// when it is full. Subclasses load, release and report the data, and must call
// destroy() in their destructor.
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
    // The chunks go to the front in their order; a pending one moves there.
    void addDataList(QList<IBaseChunk*>& chunks);
    // A chunk must leave the worker this way before it is freed.
    void removeChunk(IBaseChunk* chunk);
    void addBufferList(IBaseChunk* chunk);
    void releaseAllBuffer();
    // The chunk's data is made again: it leaves the buffer (not released; it
    // is locked again when served) for the front of the requests. False, and
    // nothing done, while the worker holds the buffer: never waits for it.
    bool requestAgain(IBaseChunk* chunk);
    // Long refreshData work polls this to give up early.
    bool refreshIsStopped() const;
    // Stops the worker and releases the buffer. Never returns while the worker
    // still runs, so the object may be freed afterwards.
    void destroy();
    // Stops the worker, releases the buffer and starts it again; pending requests
    // stay. False when the worker did not stop in time and was left to finish;
    // the next reset or destroy waits for it again.
    bool resetRefresh();

protected:
    // Run on the worker thread; unLockData also on the caller's thread.
    virtual void lockData(IBaseChunk* chunk) = 0;
    virtual void unLockData(IBaseChunk* chunk) = 0;
    virtual void refreshData(IBaseChunk* chunk) = 0;
    void OnExecute() override;

private:
    IBaseChunk* takeNextRequest();
    void serve(IBaseChunk* chunk);
    // Called with the buffer lock held.
    void makeRoomInBuffer();
    bool start();
    // Asks the worker to stop; true when it ended within the time-out.
    bool stopWithin();
    void waitUntilStopped();

    // Standard locks, which the thread sanitizer sees (the system's Qt is not built with it).
    std::recursive_mutex m_requestLock;
    std::recursive_mutex m_bufferLock;
    QList<IBaseChunk*> m_requests;
    QList<IBaseChunk*> m_buffer;
    // Taken from the requests and not yet served; removeChunk clears it so that
    // the worker drops a chunk that is being freed.
    IBaseChunk* m_inHand = nullptr;
    std::atomic<int> m_listMax { kListMax };
    std::atomic<int> m_bufferMax { kBufferMax };
    std::atomic<bool> m_stopRequested { false };
    // True whenever no worker runs; the worker's last act is to set it.
    std::atomic<bool> m_stopped { true };
};
