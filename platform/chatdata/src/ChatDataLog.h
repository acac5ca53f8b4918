#pragma once

// The library's log: lines go to the callback set with devdata_set_log_callback,
// from whichever thread writes them.

namespace ravel {

class ChatDataLog
{
public:
    using Callback = void (*)(const char* text, void* context);

    static void setCallback(Callback callback, void* context);
    static void write(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace ravel
