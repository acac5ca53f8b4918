#pragma once

// The messages between the program and its media worker, all records
// (WorkerRecord.h) read back with every length checked: a request (a job, its
// limits, and the descriptors of the file, the answer's pipe, the end's pipe
// and the result's shared memory, passed over a Unix socket as the kernel
// passes descriptors, never as a path), a kept job's asks, a job's answer, and
// how the job ended, which its server writes to a pipe of its own that the job
// never holds: nothing a job writes can drop or forge it.

#include "WorkerLimits.h"

#include <chrono>
#include <string>

namespace ravel {

struct WorkerRequest
{
    std::string job;
    WorkerLimits limits;
    int file = -1; // -1 for a job over no file
    int answer = -1;
    int end = -1; // the server's alone: how the job ended (JobEnd)
    int result = -1; // -1 for a job that answers a line only

    void closeDescriptors();
};

// The shared memory a job writes its result to; -1 when none could be made.
int makeWorkerResult();

constexpr size_t kMaxPassedDescriptors = 4;
// The worker ends a job at its deadline; this margin more, and the program
// stops waiting for the worker too.
constexpr int kWorkerMarginMilliseconds = 2000;

enum class ReadOutcome
{
    Read, // bytes were appended
    Ended, // the other end closed
    Late, // the deadline passed first, or the read failed
};

// Appends what one read from `from` gives before the deadline.
ReadOutcome readBefore(int from, std::chrono::steady_clock::time_point deadline, std::string* into);

constexpr size_t kMaxMessageBytes = 512;

// A message of text with up to kMaxPassedDescriptors descriptors; false when
// it was not sent whole.
bool sendWithDescriptors(int channel, const std::string& text, const int* descriptors, size_t count);

// A message as sendWithDescriptors sends it; false when the other end is gone.
// A message that came cut leaves *text empty and closes what it passed.
bool receiveWithDescriptors(int channel, std::string* text, int* descriptors, size_t* count);

// False when the worker's end is gone.
bool sendRequest(int channel, const WorkerRequest& request);
// False when the program's end is gone.
bool receiveRequest(int channel, WorkerRequest* request);

// A kept job's next ask (WorkerSession), with the memory for its result.
bool sendAsk(int channel, const std::string& job, int result);
// In a kept job: the next ask and the memory for its result; false once the
// program ended the session.
bool receiveAsk(int channel, std::string* job, int* result);

// A job's answer, whole or not at all.
bool sendAnswer(int channel, const std::string& answer);
// Takes the first answer off the front of *read; false while it has not come whole.
bool takeAnswer(std::string* read, std::string* answer);

// How a job's process ended and what it spent.
struct JobEnd
{
    bool signalled = false;
    int code = 255; // the exit status, or the signal
    int64_t cpuMilliseconds = -1;
    int64_t wallMilliseconds = -1;
    bool late = false; // killed by its server for time

    bool exitedWell() const { return !signalled && code == 0; }
};

bool sendJobEnd(int to, const JobEnd& end);
// False when no whole end came before the deadline.
bool readJobEnd(int from, std::chrono::steady_clock::time_point deadline, JobEnd* end);

} // namespace ravel
