/*
 * Holds a new start for at most ten seconds on ended, until running turns false under lock.
 */
#include "QRunEndWait.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kRunEndWait{10000};

} // namespace

bool waitForRunEnd(std::unique_lock<std::mutex>& lock, std::condition_variable& ended, const bool& running)
{
    return ended.wait_for(lock, kRunEndWait, [&running] { return !running; });
}
