#pragma once

// The test worker's extra jobs: each tries, limited as a job over a file is,
// what its limits forbid ("try-open-path", "try-spin", ...), so that tests
// see each limit hold; a try that manages answers "did", else "denied". And a
// job over a file that starts "parlowe-lie:NAME" answers that lie: a picture
// job about the pixels it hands back, a prober's job in its facts, packet
// walk or sound read (RecordLies), so that tests see the program refuse it;
// "parlowe-lie:no-sides" and "parlowe-lie:thin-sides" lie in a prober's facts
// about the picture's sides, and answer frames of the size asked;
// "parlowe-lie:asleep" sleeps past every cap (its server ends it for want of
// progress) and "parlowe-lie:trickle" makes a little progress for good (its
// set's wall cap ends it), whatever job is asked: a file late on every try.
// A picture "parlowe-lie:take-over" takes its process over: every later job
// there is answered by the lie; "parlowe-lie:process" and
// "parlowe-lie:address" answer their process's id and address space.

#include "ExtraJobs.h"

class JobTries : public ravel::ExtraJobs
{
public:
    bool has(const std::string& job) const override;
    void prepare(const std::string& job) override;
    std::string run(const std::string& job, pid_t server) override;

private:
    int m_statm = -1; // /proc/self/statm, for "try-allocate"
    std::string m_lie; // the lie the job's file names
    // "parlowe-lie:take-over" was decoded in this process: it answers every later job.
    bool m_takenOver = false;
};
