#pragma once

// Runs one job over one file in a media worker: a process of its own, the
// helper executable beside this library, which gets the file's descriptor
// and nothing else and limits itself before it reads a byte (see
// WorkerSandbox). Its server kills a worker that makes no progress or passes
// its cap (ProgressWatch). Jobs take turns (WorkerTurn). Whatever the worker does, crashes and limits included, it costs
// this process nothing but the answer.

#include "WorkerChannel.h"
#include "WorkerLimits.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ravel {

class ReadStream;

class MediaWorker
{
public:
    enum class Outcome
    {
        Done, // the job ran and answered
        Refused, // the job ran and found the file unreadable
        Stopped, // ended at a limit of its content (CPU, memory, result), crashed, or answered nothing
        Late, // killed for time (no progress, or past its cap), or not answered in time: worth another try
        Unavailable, // no worker could be started
    };

    // The outcome of a job that ended without answering well.
    static Outcome outcomeOfEnd(const JobEnd& end);
    // Whether a job this thread ran since it last asked was Late or
    // Unavailable: its file was refused for want of time, not for its content.
    static bool takeRefusedForTime();
    static void noteOutcome(Outcome outcome);

    // job is one of the worker's jobs (WorkerJobs); descriptor is the file's,
    // or -1. The worker's answer, a text, goes to *answer; with
    // result, what the job wrote to its result (at most limits.resultBytes)
    // goes there, through memory shared with the worker. Waits for its turn.
    // With ended, how the job's process ended (its defaults when it did not say).
    static Outcome run(const std::string& job, int descriptor, const WorkerLimits& limits, std::string* answer,
                       std::vector<uint8_t>* result = nullptr, JobEnd* ended = nullptr);
    // Takes a job's result from the file from, size bytes (within the limit
    // asked) from its start: false when it is not believed. A taker that
    // checks each record as it reads it reads no further than the first lie.
    using ResultTaker = std::function<bool(int from, int64_t size)>;
    // As run, the result handed to take rather than copied whole: Stopped
    // when take refuses it.
    static Outcome run(const std::string& job, int descriptor, const WorkerLimits& limits, std::string* answer,
                       const ResultTaker& take);
    // As run, its result left where the worker wrote it, a file of memory
    // shared with it: *resultFile when Done (at most limits.resultBytes, for
    // the caller to read from its start and close), -1 otherwise. A result
    // that goes on to a file is never held in this process.
    static Outcome runToFile(const std::string& job, int descriptor, const WorkerLimits& limits,
                             std::string* answer, int* resultFile);

    // Hands a request to the serving worker (for WorkerSession).
    static bool send(const WorkerRequest& request);
    // What a job wrote to its result at from, when it is no more than limit.
    static bool readResult(int from, int64_t limit, std::vector<uint8_t>* result);
    // The taker that copies a result whole into *result.
    static ResultTaker intoBytes(std::vector<uint8_t>* result);
    // take of the result at from, when it is no more than limit.
    static bool takeResult(int from, int64_t limit, const ResultTaker& take);
    // The bytes a job wrote to its result at from; -1 past limit.
    static int64_t resultSize(int from, int64_t limit);

    // A file stream (or bytes in memory) the player or a conversion reads
    // opens in a worker first, under the player's open's limits (the
    // program's open repeats the work): false when the worker refused the
    // file, or stopped. Web addresses pass: they hold nothing a worker is
    // given.
    static bool opensInWorker(ReadStream* stream);

private:
    static Outcome runTaking(const std::string& job, int descriptor, const WorkerLimits& limits, std::string* answer,
                             const ResultTaker& take, JobEnd* ended);
    // With resultFile, the result's file goes there when the job answered
    // within its limit (*resultFile -1 otherwise).
    static Outcome runTakingResult(const std::string& job, int descriptor, const WorkerLimits& limits,
                                   std::string* answer, int* resultFile, JobEnd* ended);
    static Outcome runInTurn(const std::string& job, int descriptor, const WorkerLimits& limits,
                             std::string* answer, int* resultFile, JobEnd* ended);
};

} // namespace ravel
