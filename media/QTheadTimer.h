#pragma once

#include <QThread>

#include <atomic>

// A timer on its own thread: while running it emits emitTimerUpdata() every
// interval. The play widget redraws the current frame with it while paused.
class QTheadTimer : public QThread
{
    Q_OBJECT

public:
    explicit QTheadTimer(QObject* parent = nullptr);
    ~QTheadTimer() override;

    int interval() const { return m_interval; }

signals:
    void emitTimerUpdata();

public slots:
    // Intervals below 1 ms become 1 ms; a running timer takes the new one at its next round.
    virtual bool startTimer(int ms);
    // Waits until the thread has ended (at most one interval).
    virtual bool stopTimer();
    virtual bool isActive();

protected:
    void run() override;

private:
    std::atomic<int> m_interval{20};
    std::atomic<bool> m_stopped{true};
};
