#pragma once

// The messages from the program to its media worker: a job, its limits, and
// the descriptors of the file, the answer's pipe and the result's shared
// memory, passed over a Unix socket as the kernel passes descriptors (never
// as a path).

#include "WorkerSandbox.h"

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

// False when the worker's end is gone.
bool sendRequest(int channel, const WorkerRequest& request);
// False when the program's end is gone.
bool receiveRequest(int channel, WorkerRequest* request);

} // namespace ravel
