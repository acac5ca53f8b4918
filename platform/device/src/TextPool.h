#pragma once

#include <string>

namespace ravel {

// Keeps every text the library hands out alive for the life of the process, so that a
// caller's pointer stays valid when the device's facts change under it. The facts of a
// few devices are few distinct texts.
class TextPool
{
public:
    static const char* intern(const std::string& text);
};

} // namespace ravel
