#include "QTKStoppableThread.h"

void QTKStoppableThread::beginJob()
{
    // run() clears m_working just before its last signals; the thread may
    // still be running then, and start() on a running thread does nothing.
    if (isRunning()) {
        m_stop = true;
        wait();
    }
    m_stop = false;
    m_working = true;
}

bool QTKStoppableThread::stopJob()
{
    if (!isRunning())
        return false;
    m_stop = true;
    const bool finished = wait();
    m_working = false;
    return finished;
}

void QTKStoppableThread::finishJob()
{
    m_working = false;
    emit emitProgress(100);
    emit emitFinish();
}
