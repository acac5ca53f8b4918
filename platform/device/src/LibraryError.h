#pragma once

namespace ravel {

// The last failure of the calling thread, as devt_get_last_error() reports it.
class LibraryError
{
public:
    static int last();
    static void set(int code);
    // Records the code and returns false, so that a failing call ends with `return fail(...)`.
    static bool fail(int code);
};

} // namespace ravel
