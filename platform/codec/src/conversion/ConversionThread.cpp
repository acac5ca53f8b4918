/*
 * Atomic flags are shared between the worker and its callers. pause and resume only flip m_paused,
 * which the worker polls every 20 ms through waitWhilePaused until it is resumed or a stop is
 * asked. Progress is read from the counters without a lock.
 */
#include "ConversionThread.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ravel {

bool ConversionThread::pause()
{
    if (!m_running || m_paused)
        return false;
    m_paused = true;
    return true;
}

bool ConversionThread::resume()
{
    if (!m_paused)
        return false;
    m_paused = false;
    return true;
}

bool ConversionThread::waitWhilePaused() const
{
    while (m_paused && !m_stopRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !m_stopRequested;
}

void ConversionThread::progress(int64_t* done, int64_t* total) const
{
    if (done)
        *done = m_done;
    if (total)
        *total = std::max<int64_t>(1, m_total);
}

void reportProgress(const ConversionThread* conversion, int64_t* done, int64_t* total)
{
    int64_t doneValue = 0;
    int64_t totalValue = 1;
    if (conversion)
        conversion->progress(&doneValue, &totalValue);
    if (done)
        *done = doneValue;
    if (total)
        *total = totalValue;
}

} // namespace ravel
