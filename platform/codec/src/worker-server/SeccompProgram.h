#pragma once

// A seccomp filter compiled once to its BPF program. A media worker's server
// builds it before it forks its jobs, so that each job only loads it: building
// it with libseccomp in every job cost a few milliseconds of each (README).

#include <seccomp.h>

#include <linux/filter.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ravel {

// What the filter does with one call (libseccomp's number and action): when
// every condition on its arguments holds, or always when it has none. Two
// rules for a call take it when either holds.
struct SeccompRule
{
    int call;
    uint32_t action;
    unsigned conditionCount;
    scmp_arg_cmp conditions[2];
};

class SeccompProgram
{
public:
    // A program that takes the count rules for their calls and
    // otherwiseAction for every other call; empty when libseccomp could not
    // build it.
    static SeccompProgram of(uint32_t otherwiseAction, const SeccompRule* rules, size_t count);

    bool isEmpty() const { return m_instructions.empty(); }

    // Puts value wherever the program compares an argument with placeholder,
    // for a figure known only where it is loaded (the job's own process id);
    // how many comparisons took it.
    int fill(uint32_t placeholder, uint32_t value);

    // Puts the program on the calling thread for good; no new privileges must
    // be set already. False when it is empty or the kernel refused it, so that
    // a job never runs unfiltered thinking it is filtered.
    bool load() const;

private:
    std::vector<sock_filter> m_instructions;
};

} // namespace ravel
