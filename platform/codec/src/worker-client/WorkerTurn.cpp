#include "WorkerTurn.h"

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
    static const int cores = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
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
    all.freed.notify_one();
}

} // namespace ravel
