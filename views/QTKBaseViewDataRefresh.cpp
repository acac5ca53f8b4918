#include "QTKBaseViewDataRefresh.h"

#include "MMLog.h"
#include "QBackgroundPriority.h"
#include "QWorkerThreadsAtExit.h"

#include <QThread>

namespace {
constexpr unsigned long kIdleSleepMs = 5;
constexpr unsigned long kStopPollMs = 10;
// The generation of the workers the running thread serves.
thread_local int t_generation = -1;
}

QTKBaseViewDataRefresh::QTKBaseViewDataRefresh(QObject* parent)
    : QObject(parent)
    , m_atExit(QWorkerThreadsAtExit::watch(this, [this] { stop(); }))
{
}

QTKBaseViewDataRefresh::~QTKBaseViewDataRefresh()
{
    QWorkerThreadsAtExit::unwatch(m_atExit);
    // Subclasses stop the workers in their destructor; should one forget, at
    // least the lists are not freed under a running worker.
    std::unique_lock<std::mutex> lock(m_lifetime->lock);
    if (m_lifetime->running > 0) {
        lock.unlock();
        MMLog("[UI] view refresh worker deleted without destroy()");
        m_stopRequested = true;
        waitUntilStopped();
    }
}

void QTKBaseViewDataRefresh::setListMax(int max) { m_listMax = max; }
void QTKBaseViewDataRefresh::setBufferMax(int max) { m_bufferMax = max; }
void QTKBaseViewDataRefresh::setWorkers(int workers) { m_workers = qMax(1, workers); }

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
    // The workers start with the first request rather than in the constructor,
    // where they would run beside the subclass's construction.
    if (!m_started && !m_stopRequested && !m_requests.isEmpty())
        start();
}

void QTKBaseViewDataRefresh::removeChunk(IBaseChunk* chunk)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_requestLock);
        m_requests.removeAll(chunk);
        m_inHand.remove(chunk);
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

void QTKBaseViewDataRefresh::requestAgain(IBaseChunk* chunk)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_bufferLock);
        m_buffer.removeAll(chunk);
    }
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    m_requests.removeAll(chunk);
    m_requests.append(chunk);
    if (!m_started && !m_stopRequested)
        start();
}

bool QTKBaseViewDataRefresh::refreshIsStopped() const
{
    return m_stopRequested || (t_generation >= 0 && t_generation != m_generation);
}

void QTKBaseViewDataRefresh::stop()
{
    m_stopRequested = true;
    {
        // What the workers hold is theirs to drop.
        std::lock_guard<std::recursive_mutex> lock(m_requestLock);
        m_inHand.clear();
    }
    onStopAsked();
    releaseAllBuffer();
}

void QTKBaseViewDataRefresh::destroy()
{
    stop();
    waitUntilStopped();
}

void QTKBaseViewDataRefresh::retire()
{
    stop();
    onRetired();
    // The owner lets go of it: it no longer goes with its parent.
    setParent(nullptr);
    bool idle = false;
    {
        std::lock_guard<std::mutex> lock(m_lifetime->lock);
        m_lifetime->retiring = true;
        idle = m_lifetime->running == 0;
    }
    if (idle)
        deleteLater();
}

bool QTKBaseViewDataRefresh::resetRefresh()
{
    ++m_generation;
    {
        std::lock_guard<std::recursive_mutex> lock(m_requestLock);
        m_inHand.clear();
    }
    onStopAsked();
    releaseAllBuffer();
    m_stopRequested = false;
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    return start();
}

void QTKBaseViewDataRefresh::OnExecute()
{
    // Held by this thread, so that its last act never touches a freed object.
    const std::shared_ptr<Lifetime> lifetime = m_lifetime;
    const int generation = t_generation = m_generation;
    QBackgroundPriority::lowerThisThread();
    onWorkerStarted();
    while (!stoppedFor(generation)) {
        if (IBaseChunk* chunk = takeNextRequest())
            serve(chunk, generation);
        else
            QThread::msleep(kIdleSleepMs);
    }
    {
        // A retired object goes with its last worker: nothing of it is touched after.
        std::lock_guard<std::mutex> lock(lifetime->lock);
        if (--lifetime->running == 0 && lifetime->retiring)
            QWorkerThreadsAtExit::post([this] { deleteLater(); });
    }
    QWorkerThreadsAtExit::threadEnds();
}

bool QTKBaseViewDataRefresh::stoppedFor(int generation) const
{
    return m_stopRequested || generation != m_generation;
}

IBaseChunk* QTKBaseViewDataRefresh::takeNextRequest()
{
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    // A chunk another worker is making waits for it.
    for (int at = 0; at < m_requests.size(); ++at) {
        IBaseChunk* chunk = m_requests.at(at);
        if (!m_inHand.contains(chunk)) {
            m_requests.removeAt(at);
            m_inHand.insert(chunk);
            return chunk;
        }
    }
    return nullptr;
}

void QTKBaseViewDataRefresh::serve(IBaseChunk* chunk, int generation)
{
    bool buffered = false;
    {
        std::lock_guard<std::recursive_mutex> bufferLock(m_bufferLock);
        buffered = m_buffer.contains(chunk);
    }
    if (!buffered)
        lockData(chunk);
    {
        std::lock_guard<std::recursive_mutex> bufferLock(m_bufferLock);
        std::lock_guard<std::recursive_mutex> requestLock(m_requestLock);
        // Removed (and maybe freed) or stopped while its data was made: dropped.
        if (!m_inHand.remove(chunk) || stoppedFor(generation))
            return;
        if (!m_buffer.contains(chunk)) {
            makeRoomInBuffer();
            m_buffer.append(chunk);
        }
    }
    refreshData(chunk);
}

void QTKBaseViewDataRefresh::makeRoomInBuffer()
{
    if (m_buffer.size() > m_bufferMax)
        unLockData(m_buffer.takeFirst());
}

bool QTKBaseViewDataRefresh::start()
{
    bool any = false;
    // None starts once the application ends.
    for (int worker = 0; worker < m_workers && QWorkerThreadsAtExit::threadBegins(); ++worker) {
        {
            std::lock_guard<std::mutex> lock(m_lifetime->lock);
            ++m_lifetime->running;
        }
        if (startThread()) {
            any = true;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_lifetime->lock);
            --m_lifetime->running;
        }
        QWorkerThreadsAtExit::threadEnds();
    }
    // Without a thread the next request tries again.
    m_started = any;
    if (!any)
        MMLog("[UI] view refresh worker could not start its thread");
    return any;
}

void QTKBaseViewDataRefresh::waitUntilStopped()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_lifetime->lock);
            if (m_lifetime->running == 0)
                return;
        }
        QThread::msleep(kStopPollMs);
    }
}
