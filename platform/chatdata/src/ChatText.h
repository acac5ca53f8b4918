#pragma once

// Small text helpers the app readers share.

#include <string>

struct devdata_chat;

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
    // Texts leave the library as C strings, where a NUL would end them: each
    // NUL inside becomes U+FFFD, so the rest of the text stays.
    static void showNul(std::string& text);
    // The same for a parsed chat's name: its messages' texts are made fit
    // as the chat keeps them.
    static void showNul(devdata_chat& chat);
    // text with ASCII capitals made small.
    static std::string lowerCase(std::string text);
};

} // namespace ravel
