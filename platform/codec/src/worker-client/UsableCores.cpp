#include "UsableCores.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sched.h>

namespace ravel {

namespace {

// The cores this process may run on; 0 when it cannot tell.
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

// The cores a group's cpu.max ("QUOTA PERIOD") lets its processes use in
// time, rounded up; 0 for no quota ("max") or none to read.
int coresOfQuota(const std::string& folder)
{
    std::ifstream limit(folder + "/cpu.max");
    std::string quota;
    long long period = 0;
    if (!(limit >> quota >> period) || quota == "max" || period <= 0)
        return 0;
    const long long microseconds = std::strtoll(quota.c_str(), nullptr, 10);
    return microseconds > 0 ? static_cast<int>(std::min<long long>((microseconds + period - 1) / period, 4096)) : 0;
}

// The fewest cores in time the quotas of the process's group and of the
// groups above it allow, its own root among them (in a cgroup namespace, a
// container's group is the root it sees); 0 where none is set.
int coresOfQuotas(const std::string& mount, const std::string& membership)
{
    std::ifstream groups(membership);
    std::string line;
    std::string group;
    while (std::getline(groups, line)) {
        if (line.compare(0, 3, "0::") == 0)
            group = line.substr(3);
    }
    if (group.empty() || group[0] != '/' || group.find("..") != std::string::npos)
        return 0;
    int fewest = 0;
    for (;;) {
        fewest = fewerKnown(fewest, coresOfQuota(mount + (group == "/" ? std::string() : group)));
        if (group == "/")
            return fewest;
        group.erase(std::max<size_t>(group.rfind('/'), 1));
    }
}

} // namespace

int UsableCores::count(const std::string& cgroupMount, const std::string& membership)
{
    return fewerKnown(coresAllowed(), coresOfQuotas(cgroupMount, membership));
}

} // namespace ravel
