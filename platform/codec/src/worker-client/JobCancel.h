#pragma once

// A cancel over the media-worker jobs of the threads that joined it. Once it
// is triggered, from any thread, a joined thread's wait for a job's answer
// returns at once, and the thread closes its ends of the job's channels, on
// which the job's server kills it; the thread's later jobs fail at once.

#include <atomic>
#include <chrono>
#include <memory>

namespace ravel {

class JobCancel
{
public:
    JobCancel();
    ~JobCancel();
    JobCancel(const JobCancel&) = delete;
    JobCancel& operator=(const JobCancel&) = delete;

    void trigger();

    // The calling thread's jobs run under cancel from now on; null: under none.
    static void joinHere(std::shared_ptr<JobCancel> cancel);
    static bool cancelledHere();
    // Whether from became readable (or closed) before the deadline; false at
    // the deadline, or once the calling thread's jobs are cancelled.
    static bool readableBefore(int from, std::chrono::steady_clock::time_point deadline);

private:
    std::atomic<bool> m_triggered{false};
    int m_wake = -1; // an eventfd, readable once triggered
};

} // namespace ravel
