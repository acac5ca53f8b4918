/*
 * Keeps the last error code and the unreadable-file list per thread, so a call never sees another
 * thread's failure.
 */
#include "LibraryError.h"

#include "ravel_device.h"

namespace ravel {

namespace {
thread_local int t_lastError = DEVT_ERR_NONE;
thread_local std::vector<std::string> t_unreadable;
}

int LibraryError::last()
{
    return t_lastError;
}

void LibraryError::set(int code)
{
    t_lastError = code;
    // Setting DEVT_ERR_UNREADABLE_FILE keeps the list, so setUnreadable may come just before that
    // code is set.
    if (code != DEVT_ERR_UNREADABLE_FILE)
        t_unreadable.clear();
}

bool LibraryError::fail(int code)
{
    set(code);
    return false;
}

void LibraryError::setUnreadable(std::vector<std::string> paths)
{
    t_unreadable = std::move(paths);
}

const std::vector<std::string>& LibraryError::unreadable()
{
    return t_unreadable;
}

} // namespace ravel
