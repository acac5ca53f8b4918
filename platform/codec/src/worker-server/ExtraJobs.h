#pragma once

// Jobs a media worker's server runs besides its own, in the job's process as
// its own: each limited by the sandbox before it runs. The tests' worker has
// tries of what the limits forbid; the shipped worker has none, and so
// answers no such job.

#include <string>
#include <sys/types.h>

namespace ravel {

class ExtraJobs
{
public:
    virtual ~ExtraJobs() = default;
    virtual bool has(const std::string& job) const = 0;
    // Before the job's limits: what it must hold that no limited process may open.
    virtual void prepare(const std::string& job) = 0;
    // The answer; server is the job's parent as the server knew it before the fork.
    virtual std::string run(const std::string& job, pid_t server) = 0;
};

} // namespace ravel
