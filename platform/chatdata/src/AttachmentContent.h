#pragma once

// The JSON contents of attachments that the program reads: contact cards,
// locations and voice messages of a known length.

#include <cstdint>
#include <string>

namespace ravel {

class AttachmentContent
{
public:
    static std::string contact(const std::string& name, const std::string& number);
    // The place's name (may be empty) above its coordinates.
    static std::string location(const std::string& place, double latitude, double longitude);
    static std::string voice(std::int64_t milliseconds);
};

} // namespace ravel
