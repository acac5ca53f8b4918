// parlowe-media-worker: the helper the codec library starts to read one
// attachment under hard limits (see MediaWorker).

#include "WorkerMain.h"

int main(int argc, char** argv)
{
    return ravel::workerMain(argc, argv);
}
