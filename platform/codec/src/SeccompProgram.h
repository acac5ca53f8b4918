#pragma once

// A seccomp filter compiled once to its BPF program. A media worker's server
// builds it before it forks its jobs, so that each job only loads it: building
// it with libseccomp in every job cost a few milliseconds of each (README).

#include <linux/filter.h>

#include <cstddef>
#include <vector>

namespace ravel {

class SeccompProgram
{
public:
    // A program under which the count calls given (libseccomp's numbers) fail
    // with EPERM and every other call is allowed; empty when libseccomp could
    // not build it.
    static SeccompProgram denying(const int* calls, size_t count);

    bool isEmpty() const { return m_instructions.empty(); }

    // Puts the program on the calling thread for good; no new privileges must
    // be set already. False when it is empty or the kernel refused it, so that
    // a job never runs unfiltered thinking it is filtered.
    bool load() const;

private:
    std::vector<sock_filter> m_instructions;
};

} // namespace ravel
