#pragma once

// The media worker's server (see WorkerMain.cpp): argv[1] says which jobs it
// serves (kServeFiles, kServePictures); its channel to the program is at
// descriptor 3.

#include "ExtraJobs.h"

namespace ravel {

// extra: jobs the server runs besides its own; none in the shipped worker.
int workerMain(int argc, char** argv, ExtraJobs* extra = nullptr);

} // namespace ravel
