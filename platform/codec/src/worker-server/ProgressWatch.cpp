#include "ProgressWatch.h"

#include "WorkerSandbox.h"

#include <algorithm>

namespace ravel {

namespace {

// CPU time that counts as progress within the window. A job that gets a
// third of a core on a machine three times oversubscribed still spends a
// thousand times this; one woken now and then to stay alive does not.
constexpr int64_t kProgressNanoseconds = 20 * 1000 * 1000;
// How often the watch looks at a running job.
constexpr auto kLookEvery = std::chrono::milliseconds(200);

} // namespace

ProgressWatch::ProgressWatch(pid_t process, int capMilliseconds, Clock::time_point started)
    : m_cap(started + std::chrono::milliseconds(capMilliseconds))
    , m_progressAt(started)
{
    m_hasClock = clock_getcpuclockid(process, &m_clock) == 0;
    m_cpuAtProgress = std::max<int64_t>(0, cpuNanoseconds());
}

int64_t ProgressWatch::cpuNanoseconds() const
{
    timespec spent{};
    if (!m_hasClock || clock_gettime(m_clock, &spent) != 0)
        return -1;
    return int64_t(spent.tv_sec) * 1000000000 + spent.tv_nsec;
}

int64_t ProgressWatch::cpuMilliseconds() const
{
    const int64_t spent = cpuNanoseconds();
    return spent < 0 ? -1 : spent / 1000000;
}

bool ProgressWatch::overdue(Clock::time_point now)
{
    if (now >= m_cap)
        return true;
    const int64_t spent = cpuNanoseconds();
    if (spent >= m_cpuAtProgress + kProgressNanoseconds) {
        m_cpuAtProgress = spent;
        m_progressAt = now;
    }
    return now >= m_progressAt + std::chrono::milliseconds(kNoProgressMilliseconds);
}

bool ProgressWatch::pastCpu(int64_t milliseconds) const
{
    return cpuNanoseconds() > milliseconds * 1000000;
}

ProgressWatch::Clock::time_point ProgressWatch::nextLook(Clock::time_point now) const
{
    return std::min(m_cap, now + kLookEvery);
}

} // namespace ravel
