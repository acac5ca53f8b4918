#pragma once

#include <condition_variable>
#include <mutex>

// A new start waits this long for the device library to end the run it interrupted.
// False when the run still had not ended by then; lock holds the mutex of running.
bool waitForRunEnd(std::unique_lock<std::mutex>& lock, std::condition_variable& ended, const bool& running);
