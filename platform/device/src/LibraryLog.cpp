/*
 * Stores the log callback under a mutex and formats each line into a buffer sized by a first
 * vsnprintf pass before handing it over.
 */
#include "LibraryLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace ravel {

namespace {
std::mutex g_logMutex;
devt_log_callback_t g_callback = nullptr;
void* g_context = nullptr;
} // namespace

void LibraryLog::setCallback(devt_log_callback_t callback, void* context)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_callback = callback;
    g_context = context;
}

void LibraryLog::write(const char* format, ...)
{
    devt_log_callback_t callback;
    void* context;
    {
        // The callback is copied out and called after the lock is released, so a callback that
        // calls setCallback does not deadlock.
        std::lock_guard<std::mutex> lock(g_logMutex);
        callback = g_callback;
        context = g_context;
    }
    if (!callback)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    // The sizing pass consumes a va_list, so it runs on a copy; "x=%d" with 42 measures 4 and gets
    // a 5-byte buffer.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> text(length > 0 ? size_t(length) + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    callback(text.data(), context);
}

} // namespace ravel
