#include "WorkerPath.h"

#include "BesideLibrary.h"

namespace ravel {

// The helper lies beside this library, in the build tree and installed alike.
std::string workerPath()
{
    return besideThisLibrary(kWorkerName);
}

} // namespace ravel
