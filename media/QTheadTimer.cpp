/*
 * Runs a loop on its own thread that sleeps one interval and then emits emitTimerUpdata, until
 * m_stopped is set; stopTimer and the destructor set it and wait.
 */
#include "QTheadTimer.h"

QTheadTimer::QTheadTimer(QObject* parent)
    : QThread(parent)
{
}

QTheadTimer::~QTheadTimer()
{
    m_stopped = true;
    wait();
}

bool QTheadTimer::startTimer(int ms)
{
    m_interval = ms > 0 ? ms : 1;
    m_stopped = false;
    start(QThread::InheritPriority);
    return true;
}

bool QTheadTimer::stopTimer()
{
    m_stopped = true;
    wait();
    return true;
}

bool QTheadTimer::isActive()
{
    return !m_stopped;
}

void QTheadTimer::run()
{
    while (!m_stopped) {
        // The flag is checked only between sleeps, so a stop takes effect after the current
        // interval and one more emit.
        QThread::usleep(static_cast<unsigned long>(m_interval) * 1000);
        emit emitTimerUpdata();
    }
}
