#pragma once

// The messages from the program to its media worker: a job, its limits, and
// the descriptors of the file, the answer's pipe and the result's shared
// memory, passed over a Unix socket as the kernel passes descriptors (never
// as a path).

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
    int result = -1; // -1 for a job that answers a line only

    void closeDescriptors();
};

// The shared memory a job writes its result to; -1 when none could be made.
int makeWorkerResult();

constexpr size_t kMaxPassedDescriptors = 3;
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

constexpr size_t kMaxMessageBytes = 256;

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

// In a kept job (WorkerSession): the next ask and the memory for its result; false
// once the program ended the session.
bool receiveAsk(int channel, std::string* job, int* result);
bool sendAnswer(int channel, const std::string& answer);

} // namespace ravel
