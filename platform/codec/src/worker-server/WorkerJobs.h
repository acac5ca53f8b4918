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

// For a job: appends bytes to its result; false when they could not all be
// written.
bool writeWorkerResult(const void* data, size_t size);

} // namespace ravel
