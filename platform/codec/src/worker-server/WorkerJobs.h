#pragma once

// The jobs a media worker's limited process can run. A job is named "NAME" or
// "NAME:ARGUMENT"; it reads the file at kFileSlot, may write a result of at
// most its limit's bytes to kResultSlot, and answers one line of text
// ("refused" when the file cannot be read). An empty answer means no such job.

#include <cstddef>
#include <string>

namespace ravel {

constexpr int kWorkerFileSlot = 3;
constexpr int kWorkerAnswerSlot = 4;
constexpr int kWorkerResultSlot = 5;

std::string runWorkerJob(const std::string& job);

// Sends a job's answer: the job's process's exit status, 0 once sent, 2 for
// no answer (no such job), 4 when it could not be sent.
int answerWorkerJob(const std::string& answer);

// For a job: appends bytes to its result; false when they could not all be
// written.
bool writeWorkerResult(const void* data, size_t size);

} // namespace ravel
