#include "LibraryError.h"

#include "ravel_device.h"

namespace ravel {

namespace {
thread_local int t_lastError = DEVT_ERR_NONE;
}

int LibraryError::last()
{
    return t_lastError;
}

void LibraryError::set(int code)
{
    t_lastError = code;
}

bool LibraryError::fail(int code)
{
    t_lastError = code;
    return false;
}

} // namespace ravel
