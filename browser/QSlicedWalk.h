#pragma once

#include <QBasicTimer>
#include <QObject>

#include <functional>

// A walk done a slice at a time on the GUI thread, the event loop running
// between slices: a search over millions of messages costs no long pause.
class QSlicedWalk : public QObject
{
public:
    // slice walks on and answers whether the walk is done; done follows the last slice.
    QSlicedWalk(std::function<bool()> slice, std::function<void()> done, QObject* parent = nullptr);

    // Walks a slice now and the rest from the event loop.
    void start();
    // Walks every slice from the event loop.
    void startLater();
    void stop();
    bool isActive() const;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void walkOn();

    std::function<bool()> m_slice;
    std::function<void()> m_done;
    QBasicTimer m_timer;
};
