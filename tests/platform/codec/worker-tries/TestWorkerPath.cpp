// The library as the tests build it starts the test worker (the server with
// the tries of what a job's limits forbid), whose path is fixed when it is built.

#include "WorkerPath.h"

namespace ravel {

std::string workerPath()
{
    return RAVEL_TEST_WORKER;
}

} // namespace ravel
