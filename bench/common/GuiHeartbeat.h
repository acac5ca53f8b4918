#pragma once

// The GUI thread's worst pause: a timer on the GUI thread ticks every few ms,
// and the longest time between two ticks is the longest the thread was busy
// elsewhere. Beside it, how long the thread ran and how long it was ready but
// waited for a CPU in that gap, which tells the program's own work from a busy
// machine.

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTimer>

#include <time.h>

namespace GuiHeartbeat {

constexpr int kHeartbeatMs = 5;

// The GUI thread's time on a CPU and its time ready to run but waiting for
// one, as the kernel counts them (/proc/thread-self/schedstat), in ms.
struct ThreadTimes
{
    double ran = 0;
    double waited = 0;
};

inline ThreadTimes guiThreadTimes()
{
    ThreadTimes times;
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return times;
    const QList<QByteArray> fields = stat.readLine(128).split(' ');
    if (fields.size() >= 2) {
        times.ran = fields.at(0).toDouble() / 1e6;
        times.waited = fields.at(1).toDouble() / 1e6;
    }
    return times;
}

// Made and used on the GUI thread.
class Heartbeat
{
public:
    struct Gap
    {
        qint64 length = 0;
        ThreadTimes spent;
        // When it ended, in seconds on CLOCK_MONOTONIC (perf record -k CLOCK_MONOTONIC).
        double endedAt = 0;
    };

    Heartbeat()
    {
        m_timer.setInterval(kHeartbeatMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_worst = Gap();
        m_last = guiThreadTimes();
        m_clock.start();
        m_timer.start();
    }
    Gap stop()
    {
        tick();
        m_timer.stop();
        return m_worst;
    }

private:
    void tick()
    {
        const qint64 length = m_clock.restart();
        const ThreadTimes now = guiThreadTimes();
        if (length > m_worst.length) {
            timespec at{};
            clock_gettime(CLOCK_MONOTONIC, &at);
            m_worst = {length, {now.ran - m_last.ran, now.waited - m_last.waited}, at.tv_sec + at.tv_nsec / 1e9};
        }
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    ThreadTimes m_last;
    Gap m_worst;
};

} // namespace GuiHeartbeat
