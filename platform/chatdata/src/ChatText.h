#pragma once

// Small text helpers the app readers share.

#include <string>

namespace ravel {

class ChatText
{
public:
    // The text of a message its sender deleted.
    static constexpr const char* kDeletedMessage = "This message was deleted";

    static bool startsWith(const std::string& text, const std::string& prefix);
    static bool endsWith(const std::string& text, const std::string& suffix);
    // ".jpg" of "a/b.jpg"; "" when the name has none.
    static std::string extensionOf(const std::string& name);
    // The first web address in text, or text itself when it holds none.
    static std::string firstAddressIn(const std::string& text);
    static bool isWebAddress(const std::string& text);
    // text with ASCII capitals made small.
    static std::string lowerCase(std::string text);
};

} // namespace ravel
