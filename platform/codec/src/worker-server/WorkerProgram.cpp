// parlowe-media-worker: the helper the codec library starts to read one
// attachment under hard limits (see MediaWorker).

#include "ravel_codec.h"

int main(int argc, char** argv)
{
    return devcodec_worker_main(argc, argv);
}
