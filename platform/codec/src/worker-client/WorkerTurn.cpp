/*
 * Limits how many worker jobs run at once to capacity(), as a counting semaphore over one mutex
 * and condition variable shared by the whole program. Constructing a WorkerTurn blocks until fewer
 * than capacity() turns are taken, then takes one; destroying it gives the turn back and wakes one
 * waiter.
 */
#include "WorkerTurn.h"

#include "UsableCores.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ravel {

namespace {

struct Turns
{
    std::mutex mutex;
    std::condition_variable freed;
    int taken = 0;
};

// Lives as long as the program: jobs may end while it exits.
Turns& turns()
{
    static Turns* const all = new Turns;
    return *all;
}

} // namespace

int WorkerTurn::capacity()
{
    static const int cores = [] {
        const int machine = static_cast<int>(std::thread::hardware_concurrency());
        const int usable = UsableCores::count("/sys/fs/cgroup", "/proc/self/cgroup");
        // Computed once. For example, 16 machine threads with 4 usable cores give 4; an unknown
        // usable count gives the machine's; the result is at least 2.
        const int cores = usable > 0 && (machine <= 0 || usable < machine) ? usable : machine;
        return std::max(2, cores);
    }();
    return cores;
}

WorkerTurn::WorkerTurn()
{
    Turns& all = turns();
    std::unique_lock<std::mutex> lock(all.mutex);
    all.freed.wait(lock, [&all] { return all.taken < capacity(); });
    ++all.taken;
}

WorkerTurn::~WorkerTurn()
{
    Turns& all = turns();
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        --all.taken;
    }
    // Notified after unlocking; one turn freed lets in one waiter.
    all.freed.notify_one();
}

} // namespace ravel
