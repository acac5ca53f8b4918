#include "WorkerPath.h"

#include <dlfcn.h>

namespace ravel {

// The helper lies beside this library, in the build tree and installed alike.
std::string workerPath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&workerPath), &info) || !info.dli_fname)
        return std::string();
    const std::string library(info.dli_fname);
    const size_t slash = library.rfind('/');
    return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/" + kWorkerName;
}

} // namespace ravel
