#pragma once

// A job's process kept for more asks over the file it opened: a prober's
// open, then its thumbnail and its packet walk, pay for one process and one
// open of the file. The asks share the job's limits and its cap; a process
// left waiting for an ask makes no progress and is ended by its server, so it
// is asked only soon after its last answer. Each exchange takes a turn
// (WorkerTurn). The
// answer's channel is a socket both ways: each ask is a record with the memory
// for its result passed along, each answer a record back; the serving worker
// writes how the process ended to a pipe of its own once it has.

#include "MediaWorker.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace ravel {

class WorkerSession
{
public:
    WorkerSession() = default;
    WorkerSession(const WorkerSession&) = delete;
    WorkerSession& operator=(const WorkerSession&) = delete;
    ~WorkerSession() { end(); }

    // As MediaWorker::run with a result taker, its result taken only when no
    // larger than resultBytes (limits.resultBytes is what the process may
    // write to any ask's); when Done the process stays for ask.
    MediaWorker::Outcome start(const std::string& job, int descriptor, const WorkerLimits& limits,
                               int64_t resultBytes, std::string* answer, const MediaWorker::ResultTaker& take);
    // False once the process is gone, near its cap or idle too long: ask a new worker.
    bool kept();
    // One more job in the kept process, its result at most resultBytes. A
    // process that ends instead of answering is Stopped (or Late), and kept
    // no more; Unavailable when it was no longer kept once this ask's turn came.
    MediaWorker::Outcome ask(const std::string& job, int64_t resultBytes, std::string* answer,
                             const MediaWorker::ResultTaker& take);
    // Lets the process end.
    void end();

private:
    // The next answer's outcome; how the process ended when it answered none.
    MediaWorker::Outcome readAnswer(std::string* answer);

    int m_socket = -1;
    int m_end = -1; // how the process ended, from its server
    std::chrono::steady_clock::time_point m_deadline;
    std::chrono::steady_clock::time_point m_answeredAt;
    std::string m_read; // read and not yet taken
};

} // namespace ravel
