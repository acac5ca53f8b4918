// The media worker the tests' build of the codec library starts: the shipped
// worker's server, with the tries of what a job's limits forbid.

#include "JobTries.h"
#include "WorkerMain.h"

int main(int argc, char** argv)
{
    JobTries tries;
    return ravel::workerMain(argc, argv, &tries);
}
