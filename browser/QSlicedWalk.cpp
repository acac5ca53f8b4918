/*
 * Calls the slice callback until it returns true, each call after the first coming from a
 * zero-interval timer. It then stops the timer and calls done once.
 */
#include "QSlicedWalk.h"

#include <QTimerEvent>

#include <utility>

QSlicedWalk::QSlicedWalk(std::function<bool()> slice, std::function<void()> done, QObject* parent)
    : QObject(parent)
    , m_slice(std::move(slice))
    , m_done(std::move(done))
{
}

void QSlicedWalk::start() { walkOn(); }

void QSlicedWalk::startLater() { m_timer.start(0, this); }

void QSlicedWalk::stop() { m_timer.stop(); }

bool QSlicedWalk::isActive() const { return m_timer.isActive(); }

void QSlicedWalk::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        walkOn();
    else
        QObject::timerEvent(event);
}

void QSlicedWalk::walkOn()
{
    // The timer is restarted after each unfinished slice, so the event loop runs between slices. A
    // stop between slices ends the walk without calling done.
    if (!m_slice()) {
        startLater();
        return;
    }
    m_timer.stop();
    m_done();
}
