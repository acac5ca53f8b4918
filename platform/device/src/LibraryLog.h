#pragma once

#include <string>

#include "ravel_device.h"

namespace ravel {

// The library's log: each line goes to the callback the caller set, as plain text.
class LibraryLog
{
public:
    static void setCallback(devt_log_callback_t callback, void* context);
    static void write(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace ravel
