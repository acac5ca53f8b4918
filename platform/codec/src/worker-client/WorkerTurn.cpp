#include "WorkerTurn.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sched.h>
#include <string>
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

// The cores this process may run on (its affinity, as taskset or a
// container's cpuset gives it); 0 when it cannot tell.
int coresAllowed()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
}

// The fewer of two counts of cores, where 0 is not known.
int fewerKnown(int counted, int other)
{
    return other > 0 && (counted <= 0 || other < counted) ? other : counted;
}

// The cores a cgroup's cpu.max ("QUOTA PERIOD") lets its processes use in
// time, rounded up; 0 for no quota ("max") or none to read.
int coresOfQuota(const std::string& group)
{
    std::ifstream limit("/sys/fs/cgroup" + group + "/cpu.max");
    std::string quota;
    long long period = 0;
    if (!(limit >> quota >> period) || quota == "max" || period <= 0)
        return 0;
    const long long microseconds = std::strtoll(quota.c_str(), nullptr, 10);
    return microseconds > 0 ? static_cast<int>(std::min<long long>((microseconds + period - 1) / period, 4096)) : 0;
}

// The fewest cores in time the quotas of the process's cgroup (v2) and of
// the groups above it allow; 0 where none is set.
int coresOfQuotas()
{
    std::ifstream membership("/proc/self/cgroup");
    std::string line;
    std::string group;
    while (std::getline(membership, line)) {
        if (line.compare(0, 3, "0::") == 0)
            group = line.substr(3);
    }
    if (group.empty() || group[0] != '/' || group.find("..") != std::string::npos)
        return 0;
    int fewest = 0;
    for (; group.size() > 1; group.erase(group.rfind('/')))
        fewest = fewerKnown(fewest, coresOfQuota(group));
    return fewest;
}

} // namespace

int WorkerTurn::capacity()
{
    static const int cores = [] {
        const int machine = static_cast<int>(std::thread::hardware_concurrency());
        return std::max(2, fewerKnown(fewerKnown(machine, coresAllowed()), coresOfQuotas()));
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
    all.freed.notify_one();
}

} // namespace ravel
