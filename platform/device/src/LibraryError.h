#pragma once

#include <string>
#include <vector>

namespace ravel {

// The last failure of the calling thread, as devt_get_last_error() reports it.
class LibraryError
{
public:
    static int last();
    static void set(int code);
    // Records the code and returns false, so that a failing call ends with `return fail(...)`.
    static bool fail(int code);
    // The files a failure with DEVT_ERR_UNREADABLE_FILE names; any other code clears them.
    static void setUnreadable(std::vector<std::string> paths);
    static const std::vector<std::string>& unreadable();
};

} // namespace ravel
