#pragma once

// The cores a process may keep busy at once: those its affinity lets it run
// on (as taskset or a container's cpuset gives them), fewer where its
// cgroup's CPU quota, or a quota of a group above it, allows less time.

#include <string>

namespace ravel {

class UsableCores
{
public:
    // The count for this process, its cgroup (v2) hierarchy mounted at
    // cgroupMount and its membership as membership (/proc/self/cgroup) says;
    // 0 when neither can be told.
    static int count(const std::string& cgroupMount, const std::string& membership);
};

} // namespace ravel
