/*
 * Formats a line, then passes it to the callback and context that setCallback sets together under
 * the same mutex.
 */
#include "ChatDataLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace ravel {

namespace {

std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

ChatDataLog::Callback g_callback = nullptr;
void* g_context = nullptr;

} // namespace

void ChatDataLog::setCallback(Callback callback, void* context)
{
    std::lock_guard<std::mutex> lock(logMutex());
    g_callback = callback;
    g_context = context;
}

void ChatDataLog::write(const char* format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    // Longer lines are cut to 1023 characters.
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    // Held through the call, so callbacks never overlap.
    std::lock_guard<std::mutex> lock(logMutex());
    if (g_callback)
        g_callback(line, g_context);
}

} // namespace ravel
