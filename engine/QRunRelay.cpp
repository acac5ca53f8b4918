#include "QRunRelay.h"

#include <QMetaObject>
#include <QObject>

QRunRelay::QRunRelay(QObject* receiver)
    : m_receiver(receiver)
{
}

void QRunRelay::beginRun()
{
    ++m_run;
}

void QRunRelay::post(std::function<void()> call)
{
    const quint64 run = m_run.load();
    QMetaObject::invokeMethod(
        m_receiver,
        [this, run, call = std::move(call)] {
            if (run == m_run.load())
                call();
        },
        Qt::QueuedConnection);
}
