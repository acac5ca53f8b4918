#pragma once

// Timed steps of a benchmark over views: each step is an operation followed by
// what a view does to show its result (a walk of the rows, a paint); both are
// timed, the memory is what the whole step added.

#include "ProcessStatus.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

class BenchSteps
{
public:
    BenchSteps() { m_startKb = m_lastKb = ProcessStatus::kilobytes("VmRSS:"); }

    // show returns a note printed after the figures, such as the rows shown.
    void run(const char* name, const std::function<void()>& operation, const char* showing,
             const std::function<std::string()>& show)
    {
        QElapsedTimer clock;
        clock.start();
        operation();
        const double operationSeconds = clock.nsecsElapsed() / 1e9;
        const std::string note = show();
        const double seconds = clock.nsecsElapsed() / 1e9;
        const long kb = ProcessStatus::kilobytes("VmRSS:");
        std::printf("%-44s %6.3f s (operation %6.3f s, %s %6.3f s) %+7.1f MB%s\n", name, seconds, operationSeconds,
                    showing, seconds - operationSeconds, (kb - m_lastKb) / 1024.0, note.c_str());
        m_lastKb = kb;
        m_slowest = std::max(m_slowest, seconds);
    }

    void summary() const
    {
        std::printf("slowest step: %.3f s (target < 0.5 s); memory added over the nodes: %.1f MB (target < 100 MB)\n",
                    m_slowest, (m_lastKb - m_startKb) / 1024.0);
    }

private:
    long m_startKb = 0;
    long m_lastKb = 0;
    double m_slowest = 0;
};
