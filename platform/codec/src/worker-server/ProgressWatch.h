#pragma once

// When a job's process is past its time, judged by what does not depend on
// the machine's load: a job whose CPU time stops advancing (asleep, or
// blocked on something that never comes) is ended after kNoProgressMilliseconds,
// however busy the cores; a job that works, however slowly other programs let
// it, runs on to its CPU budget, with one generous cap on its wall clock
// behind that. The clock starts when the job's process does.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <sys/types.h>

namespace ravel {

class ProgressWatch
{
public:
    using Clock = std::chrono::steady_clock;

    ProgressWatch() = default;
    ProgressWatch(pid_t process, int capMilliseconds, Clock::time_point started);

    // True once the process ran past its cap or made no progress for the window.
    bool overdue(Clock::time_point now);
    // True once the process spent more CPU time than this.
    bool pastCpu(int64_t milliseconds) const;
    // The process's CPU time (all its threads'), or -1 once it cannot be read.
    int64_t cpuMilliseconds() const;
    // False when the process's CPU time cannot be read.
    bool readsCpu() const { return m_hasClock; }
    // When overdue is worth asking again.
    Clock::time_point nextLook(Clock::time_point now) const;

private:
    // The process's CPU time (all its threads'), or -1 once it cannot be read.
    int64_t cpuNanoseconds() const;

    clockid_t m_clock{};
    bool m_hasClock = false;
    Clock::time_point m_cap;
    Clock::time_point m_progressAt;
    int64_t m_cpuAtProgress = 0;
};

} // namespace ravel
