#pragma once

// A run of pictures in one limited process: the picture server keeps the
// process of a picture job that ended well and hands it the next picture
// asked with the same limits, so that the fork and the confinement are paid
// once a run rather than once a picture. Each picture keeps its own limits:
// the process's address space and CPU timer hold one picture's set and this
// room more, and its server retires it once it spent or holds that room (its
// watch ends a picture at its own budget); a process that ended at a limit
// or crashed is never handed another picture.

#include "WorkerLimits.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ravel {

// The run's socket in a kept process: its server sends each picture (the
// job, its file, answer and result) and reads back when the process is free.
constexpr int kWorkerRunSlot = 6;

// The CPU time, and the address space, a run may hold on top of a picture's
// own limits before its server retires it.
constexpr int kRunCpuMilliseconds = 2000;
constexpr int64_t kRunRoomBytes = 16 * 1024 * 1024;

// The limits a kept process confines itself to: one picture's and the run's room.
WorkerLimits runLimits(const WorkerLimits& picture);

// A picture job's answer (its result written).
using PictureJobRunner = std::function<std::string(const std::string& job)>;

// In a kept process once its first picture is answered: says it is free,
// then runs each picture its server sends, until the server ends the run.
// The process's exit status: 0 at the run's end, as a job's otherwise.
int runFurtherPictures(const PictureJobRunner& run);

} // namespace ravel
