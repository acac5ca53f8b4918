/*
 * Builds one flat JSON object by appending to m_text. The constructor opens the object with the
 * identifier pair, each add() writes a comma and a pair, and text() closes the brace. Pairs appear
 * in call order, and a repeated key is written twice.
 */
#include "JsonText.h"

#include <cstdio>

namespace ravel {

JsonText::JsonText()
{
    m_text = "{\"identifier\":\"RavelChatData\"";
}

JsonText& JsonText::add(const char* key, const std::string& value)
{
    m_text += ",";
    appendString(key);
    m_text += ":";
    appendString(value);
    return *this;
}

JsonText& JsonText::add(const char* key, std::int64_t value)
{
    m_text += ",";
    appendString(key);
    m_text += ":" + std::to_string(value);
    return *this;
}

void JsonText::appendString(const std::string& value)
{
    m_text += '"';
    for (unsigned char c : value) {
        switch (c) {
        case '"': m_text += "\\\""; break;
        case '\\': m_text += "\\\\"; break;
        case '\n': m_text += "\\n"; break;
        case '\r': m_text += "\\r"; break;
        case '\t': m_text += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                m_text += escaped;
            } else {
                m_text += static_cast<char>(c);
            }
        }
    }
    m_text += '"';
}

} // namespace ravel
