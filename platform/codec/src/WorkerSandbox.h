#pragma once

// What a media worker may spend and reach. It limits itself before it reads a
// byte of the file it was given: address space, CPU time, no core dumps, no
// new privileges, and no file system or network (a seccomp filter, and
// Landlock where the kernel has it). The descriptors it was handed stay
// usable; nothing can be opened by name.

#include <cstdint>

namespace ravel {

struct WorkerLimits
{
    int64_t addressBytes = 0;
    int cpuSeconds = 0;
    // Held by the parent, which kills the worker past it.
    int wallMilliseconds = 0;
    // The most a job may write to its result (a picture, say); the kernel
    // ends a worker that writes more.
    int64_t resultBytes = 0;
};

// The limits of an open, a thumbnail, a duration or media information: one
// core for 2 s, 300 MB.
WorkerLimits openLimits();

// The limits of a picture the prober decodes at its own size (the HEIC
// export), set from the controls the README names.
WorkerLimits wholePictureLimits();

// The limits of a picture reader's decode returning at most pixels of 4
// bytes: measured on the 48-megapixel phone photo decoded whole (README).
WorkerLimits pictureReaderLimits(int64_t pixels);

// Applies limits to the calling process for good. False when a part could not
// be set; the worker then stops rather than reading anything.
bool enterSandbox(const WorkerLimits& limits);

// In a server, before it forks its jobs: builds the seccomp filter each job
// loads. False when it could not; the jobs are then refused.
bool prepareSandbox();

} // namespace ravel
