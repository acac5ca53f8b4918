#pragma once

#include <string>

namespace ravel {

// The path of a file named name in the folder of the library this code is
// linked into (the build tree's and the installed alike); empty when the
// library's own path is unknown.
std::string besideThisLibrary(const char* name);

} // namespace ravel
