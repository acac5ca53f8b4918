/*
 * String helpers for chat text: NULs swapped for the UTF-8 bytes of U+FFFD, prefix and suffix
 * tests, a name's extension, the first web address and lowercasing.
 */
#include "ChatText.h"

#include "ChatModel.h"

#include <cctype>

namespace ravel {

namespace {
const char* const kSchemes[] = {"https://", "http://"};
const char kReplacementCharacter[] = "\xEF\xBF\xBD";
}

void ChatText::showNul(std::string& text)
{
    // The three replacement bytes hold no NUL, so searching again from the same position finds
    // only later NULs; "a\0b" becomes five bytes.
    for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at))
        text.replace(at, 1, kReplacementCharacter);
}

void ChatText::showNul(devdata_chat& chat)
{
    showNul(chat.name);
}

bool ChatText::startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool ChatText::endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string ChatText::extensionOf(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    // A dot at or before the last name's start gives "": "a.b/c" has slash 3, start 4, dot 1, and
    // ".profile" has dot 0.
    return dot == std::string::npos || dot <= start ? std::string() : name.substr(dot);
}

std::string ChatText::firstAddressIn(const std::string& text)
{
    // The https form is looked for first, so its first address wins even when an http address
    // comes earlier in the text.
    for (const char* scheme : kSchemes) {
        const std::size_t at = text.find(scheme);
        // With no space, newline or tab after the address, find_first_of gives npos and substr
        // takes the rest of the text.
        if (at != std::string::npos)
            return text.substr(at, text.find_first_of(" \n\t", at) - at);
    }
    return text;
}

bool ChatText::isWebAddress(const std::string& text)
{
    for (const char* scheme : kSchemes) {
        if (startsWith(text, scheme))
            return true;
    }
    return false;
}

std::string ChatText::lowerCase(std::string text)
{
    // The cast keeps bytes above 127 from reaching tolower as negative values.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace ravel
