/*
 * Builds the path of a file beside the loaded library holding this code, found by asking the
 * dynamic loader which object contains this very function.
 */
#include "BesideLibrary.h"

#include <dlfcn.h>

namespace ravel {

std::string besideThisLibrary(const char* name)
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&besideThisLibrary), &info) || !info.dli_fname)
        return std::string();
    const std::string library(info.dli_fname);
    const size_t slash = library.rfind('/');
    // A library path without a slash counts as the current folder, so "lib.so" gives "./name".
    return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/" + name;
}

} // namespace ravel
