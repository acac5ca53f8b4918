/*
 * An unset or empty TMPDIR falls back to /tmp. Trailing slashes are dropped, but "/" alone stays.
 */
#include "TemporaryRoot.h"

#include <cstdlib>

namespace ravel {

std::string TemporaryRoot::path()
{
    const char* temporary = std::getenv("TMPDIR");
    std::string root = temporary && *temporary ? temporary : "/tmp";
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

} // namespace ravel
