#include "QTKBaseViewDataRefresh.h"

#include "MMLog.h"

#include <QThread>

namespace {
constexpr unsigned long kIdleSleepMs = 5;
constexpr unsigned long kStopPollMs = 10;
constexpr int kStopPolls = 500;
}

QTKBaseViewDataRefresh::QTKBaseViewDataRefresh(QObject* parent)
    : QObject(parent)
{
}

QTKBaseViewDataRefresh::~QTKBaseViewDataRefresh()
{
    // Subclasses stop the worker in their destructor; should one forget, at
    // least the lists are not freed under a running worker.
    if (!m_stopped) {
        MMLog("[UI] view refresh worker deleted without destroy()");
        m_stopRequested = true;
        waitUntilStopped();
    }
}

void QTKBaseViewDataRefresh::setListMax(int max) { m_listMax = max; }
void QTKBaseViewDataRefresh::setBufferMax(int max) { m_bufferMax = max; }

void QTKBaseViewDataRefresh::addDataList(QList<IBaseChunk*>& chunks)
{
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    for (auto it = chunks.crbegin(); it != chunks.crend(); ++it) {
        m_requests.removeAll(*it);
        const int max = m_listMax;
        if (max > 0 && m_requests.size() >= max)
            m_requests.removeLast();
        m_requests.prepend(*it);
    }
    // The worker starts with the first request rather than in the constructor,
    // where it would run beside the subclass's construction.
    if (m_stopped && !m_stopRequested && !m_requests.isEmpty())
        start();
}

void QTKBaseViewDataRefresh::removeChunk(IBaseChunk* chunk)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_requestLock);
        m_requests.removeAll(chunk);
        if (m_inHand == chunk)
            m_inHand = nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(m_bufferLock);
    if (m_buffer.removeAll(chunk) > 0)
        unLockData(chunk);
}

void QTKBaseViewDataRefresh::addBufferList(IBaseChunk* chunk)
{
    std::lock_guard<std::recursive_mutex> lock(m_bufferLock);
    makeRoomInBuffer();
    m_buffer.append(chunk);
}

void QTKBaseViewDataRefresh::releaseAllBuffer()
{
    std::lock_guard<std::recursive_mutex> lock(m_bufferLock);
    for (IBaseChunk* chunk : qAsConst(m_buffer))
        unLockData(chunk);
    m_buffer.clear();
}

bool QTKBaseViewDataRefresh::requestAgain(IBaseChunk* chunk)
{
    std::unique_lock<std::recursive_mutex> lock(m_bufferLock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    m_buffer.removeAll(chunk);
    QList<IBaseChunk*> again{chunk};
    addDataList(again);
    return true;
}

bool QTKBaseViewDataRefresh::refreshIsStopped() const { return m_stopRequested; }

void QTKBaseViewDataRefresh::destroy()
{
    if (!stopWithin()) {
        // The refresh in hand ignores the stop. Returning now would let the
        // owner free this object under it, so wait for it to end.
        MMLog("[UI] view refresh worker still busy after %d ms; waiting for it", kStopPolls * static_cast<int>(kStopPollMs));
        waitUntilStopped();
    }
    releaseAllBuffer();
}

bool QTKBaseViewDataRefresh::resetRefresh()
{
    if (!stopWithin()) {
        // A second worker beside the first would share the lists: leave the
        // first to finish; the next reset or destroy waits for it.
        MMLog("[UI] view refresh worker still busy after %d ms; not restarted", kStopPolls * static_cast<int>(kStopPollMs));
        return false;
    }
    releaseAllBuffer();
    m_stopRequested = false;
    return start();
}

void QTKBaseViewDataRefresh::OnExecute()
{
    while (!m_stopRequested) {
        if (IBaseChunk* chunk = takeNextRequest())
            serve(chunk);
        else
            QThread::msleep(kIdleSleepMs);
    }
    // Nothing of this object is touched after this store.
    m_stopped = true;
}

IBaseChunk* QTKBaseViewDataRefresh::takeNextRequest()
{
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    m_inHand = m_requests.isEmpty() ? nullptr : m_requests.takeFirst();
    return m_inHand;
}

void QTKBaseViewDataRefresh::serve(IBaseChunk* chunk)
{
    std::lock_guard<std::recursive_mutex> bufferLock(m_bufferLock);
    {
        std::lock_guard<std::recursive_mutex> requestLock(m_requestLock);
        if (m_inHand != chunk)
            return; // removed, and maybe freed, while we waited for the buffer
    }
    if (!m_buffer.contains(chunk)) {
        makeRoomInBuffer();
        m_buffer.append(chunk);
        lockData(chunk);
    }
    refreshData(chunk);
    std::lock_guard<std::recursive_mutex> requestLock(m_requestLock);
    m_inHand = nullptr;
}

void QTKBaseViewDataRefresh::makeRoomInBuffer()
{
    if (m_buffer.size() > m_bufferMax)
        unLockData(m_buffer.takeFirst());
}

bool QTKBaseViewDataRefresh::start()
{
    // Cleared here, not by the worker, so that a stop asked right after a
    // start never mistakes the previous run's flag for this one's.
    m_stopped = false;
    if (startThread())
        return true;
    m_stopped = true;
    MMLog("[UI] view refresh worker could not start its thread");
    return false;
}

bool QTKBaseViewDataRefresh::stopWithin()
{
    m_stopRequested = true;
    for (int poll = 0; poll < kStopPolls && !m_stopped; ++poll)
        QThread::msleep(kStopPollMs);
    return m_stopped;
}

void QTKBaseViewDataRefresh::waitUntilStopped()
{
    while (!m_stopped)
        QThread::msleep(kStopPollMs);
}
