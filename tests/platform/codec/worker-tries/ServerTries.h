#pragma once

// For tests (devcodec_worker_try): tries of what a job could do to its
// server and through it to the program's other jobs, each run around the
// server rather than inside one job: flooding its kept session's socket while
// another job meets its deadline, outliving a server killed under it,
// claiming facts larger than a small file's, or a larger result than a kept
// session's ask asked for; seeking the program's file; and the user a job
// runs as, read from outside it.

#include "WorkerLimits.h"
#include "ravel_codec_tries.h"

namespace ravel {

// False when what is none of these tries; else *outcome as devcodec_worker_try
// answers.
bool triedAroundServer(const char* what, const char* limitSet, const WorkerLimits& limits,
                       devcodec_worker_spent_t* spent, int* outcome);

} // namespace ravel
