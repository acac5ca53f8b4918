#pragma once

// What a media worker's job may spend: the program picks the set for a job
// and passes it with the job; the worker's sandbox applies it (WorkerSandbox).

#include <cstdint>
#include <string>

namespace ravel {

struct WorkerLimits
{
    // What the job may take on top of the address space its process held
    // when it limited itself: the libraries and heap its server loaded are
    // not the file's cost.
    int64_t addressBytes = 0;
    // A CPU-time timer ends the worker with SIGXCPU at this budget;
    // RLIMIT_CPU, in whole seconds above it, is the backstop.
    int cpuMilliseconds = 0;
    // The generous cap on a job's wall clock, from its process's start; the
    // parent kills it past the cap, or sooner once it makes no progress
    // (ProgressWatch).
    int wallMilliseconds = 0;
    // The most a job may write to its result (a picture, say); the kernel
    // ends a worker that writes more.
    int64_t resultBytes = 0;
};

// A job whose CPU time does not advance for this long is asleep or blocked,
// not slow: its server ends it. A kept job waiting for its next ask is too.
constexpr int kNoProgressMilliseconds = 3000;

// The named sets of limits a job runs under (kLimitSets in WorkerLimits.cpp,
// the one table of their values, each beside the control it is measured on).
enum class LimitSet
{
    Open, // an open, media information, a duration, a thumbnail
    PlayerOpen, // the player's or a conversion's open, which the program then makes again
    WholePicture, // a picture the prober decodes at its own size (the HEIC export)
    PictureReader, // a picture reader's decode
    AudioReader, // a whole sound decoded for its levels
};

// The set's limits, with room for a result of resultBytes.
WorkerLimits limitsOf(LimitSet set, int64_t resultBytes = 0);

// The server's check of what a request asks, whatever the program sent: true
// when some set allows each of these (address space, CPU, wall clock; a
// result no larger than that set's address space), each above nothing.
// Numbers as read, before any is narrowed.
bool withinLimitSets(int64_t addressBytes, int64_t cpuMilliseconds, int64_t wallMilliseconds, int64_t resultBytes);

// The set of that name ("open", "player-open", "whole-picture",
// "picture-reader", "audio-reader"), for tests; false for no such set.
bool limitsNamed(const std::string& name, WorkerLimits* limits);

} // namespace ravel
