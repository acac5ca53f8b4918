#pragma once

#include <string>

// Reads the JSON that the chat-data library gives as the content of voice
// messages, contact cards and locations. Each reader refuses a document that
// is not an object whose "identifier" is "RavelChatData".
class QAttachmentJsonReader
{
public:
    QAttachmentJsonReader() = delete;

    // "duration" in milliseconds; 0 when the document has none.
    static bool readCall(const std::string& content, long long& durationMs);
    // "contactName", "contactNumber" and "icon"; a missing key or null gives an empty text.
    static bool readContact(const std::string& content, std::string& name, std::string& number, std::string& icon);
    // "text" without its tab characters.
    static bool readLocation(const std::string& content, std::string& text);
};
