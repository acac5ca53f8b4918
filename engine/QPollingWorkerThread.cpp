#include "QPollingWorkerThread.h"

#include <QMutexLocker>

#include "QEngineDefine.h"

QPollingWorkerThread::QPollingWorkerThread(QObject* parent)
    : QThread(parent)
    , m_relay(this)
{
}

QPollingWorkerThread::~QPollingWorkerThread()
{
    endRun();
}

bool QPollingWorkerThread::isStopped() const
{
    QMutexLocker lock(&m_mutex);
    return m_stopped;
}

void QPollingWorkerThread::beginRun()
{
    endRun();
    m_run = m_relay.beginRun();
    QMutexLocker lock(&m_mutex);
    m_stopped = false;
}

void QPollingWorkerThread::requestStop()
{
    QMutexLocker lock(&m_mutex);
    m_stopped = true;
    m_wake.wakeAll();
}

void QPollingWorkerThread::requestSilentStop()
{
    requestStop();
    m_relay.endRun();
}

void QPollingWorkerThread::endRun()
{
    requestStop();
    wait();
}

bool QPollingWorkerThread::waitPollInterval()
{
    QMutexLocker lock(&m_mutex);
    if (!m_stopped)
        m_wake.wait(&m_mutex, TK_ENGINE::kLibraryPollMillis);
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
        waitPollInterval();
    }
    return PollStopped;
}

void QPollingWorkerThread::deliver(std::function<void()> call)
{
    m_relay.post(m_run, std::move(call));
}
