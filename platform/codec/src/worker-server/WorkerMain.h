#pragma once

// The media worker's server (see WorkerMain.cpp): argv[1] says which jobs it
// serves (kServeFiles, kServePictures); its channel to the program is at
// descriptor 3.

namespace ravel {

int workerMain(int argc, char** argv);

} // namespace ravel
