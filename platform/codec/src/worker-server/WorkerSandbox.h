#pragma once

// What a media worker may spend and reach. It limits itself before it reads a
// byte of the file it was given: address space, CPU time, no core dumps, no
// new privileges, and no file system or network (a seccomp filter, and
// Landlock where the kernel has it). The descriptors it was handed stay
// usable; nothing can be opened by name.

#include "WorkerLimits.h"

#include <cstdint>
#include <sys/types.h>

namespace ravel {

// The address space the process behind statm (an open /proc/PID/statm) holds
// now; -1 when it cannot be read.
int64_t addressSpaceHeld(int statm);

// Applies limits to the calling process for good, and ends it with server,
// its parent. False when a part could not be set, or when the process holds
// a thread besides the caller's (it would stay unconfined); the worker then
// stops rather than reading anything.
bool enterSandbox(const WorkerLimits& limits, pid_t server);

// Waits, a bounded while, until the calling thread is its process's only
// one, its other threads having been told to end; false past that while.
bool threadsEnded();

// The tasks a job may hold, itself among them: its decoders use a handful (a
// HEIF grid's four tile threads, a decoder's own, Qt's few; measurements.md).
// Each task beyond costs the machine a process id and a kernel stack that no
// address limit counts. The kernel refuses more where it counts the job's
// tasks apart (enterSandbox); where it cannot, its server ends a job it finds
// holding more (tasksHeld).
constexpr int kMostJobTasks = 64;

// The tasks (threads) the process behind stat (an open /proc/PID/stat)
// holds now; -1 when it cannot be read.
int tasksHeld(int stat);

// In a server, before it forks its jobs: builds the seccomp filter each job
// loads. False when it could not; the jobs are then refused.
bool prepareSandbox();

} // namespace ravel
