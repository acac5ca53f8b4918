#include "QTKStoppableThread.h"

void QTKStoppableThread::beginJob()
{
    if (m_working && isRunning()) {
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
