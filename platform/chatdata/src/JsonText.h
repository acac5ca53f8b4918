#pragma once

// The JSON contents of attachments: one flat object that always starts with
// "identifier": "RavelChatData".

#include <cstdint>
#include <string>

namespace ravel {

class JsonText
{
public:
    JsonText();
    JsonText& add(const char* key, const std::string& value);
    JsonText& add(const char* key, std::int64_t value);
    std::string text() const { return m_text + "}"; }

private:
    void appendString(const std::string& value);
    std::string m_text;
};

} // namespace ravel
