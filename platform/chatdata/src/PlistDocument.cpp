#include "PlistDocument.h"

#include <fstream>
#include <iterator>

namespace ravel {

namespace {

plist_t itemOfType(plist_t dict, const char* key, plist_type type)
{
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return nullptr;
    plist_t item = plist_dict_get_item(dict, key);
    return item && plist_get_node_type(item) == type ? item : nullptr;
}

} // namespace

bool PlistDocument::parse(const std::string& bytes)
{
    m_root.reset();
    if (bytes.size() < 8 || bytes.size() > kMaxFileSize)
        return false;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    m_root.reset(root);
    return root != nullptr;
}

bool PlistDocument::load(const std::string& path)
{
    m_root.reset();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileSize)
        return false;
    file.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !file.read(&bytes[0], size))
        return false;
    return parse(bytes);
}

std::string PlistDocument::toBinary() const
{
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(m_root.get(), &data, &length);
    std::string result = data ? std::string(data, length) : std::string();
    plist_to_bin_free(data);
    return result;
}

std::string PlistDocument::toXml() const
{
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_xml(m_root.get(), &data, &length);
    std::string result = data ? std::string(data, length) : std::string();
    plist_to_xml_free(data);
    return result;
}

bool PlistDocument::stringAt(plist_t dict, const char* key, std::string& value)
{
    plist_t item = itemOfType(dict, key, PLIST_STRING);
    if (!item)
        return false;
    char* text = nullptr;
    plist_get_string_val(item, &text);
    value = text ? text : "";
    free(text);
    return true;
}

bool PlistDocument::boolAt(plist_t dict, const char* key, bool& value)
{
    plist_t item = itemOfType(dict, key, PLIST_BOOLEAN);
    if (!item)
        return false;
    uint8_t flag = 0;
    plist_get_bool_val(item, &flag);
    value = flag != 0;
    return true;
}

bool PlistDocument::integerAt(plist_t dict, const char* key, std::uint64_t& value)
{
    plist_t item = itemOfType(dict, key, PLIST_UINT);
    if (!item)
        return false;
    plist_get_uint_val(item, &value);
    return true;
}

bool PlistDocument::dataAt(plist_t dict, const char* key, std::string& value)
{
    plist_t item = itemOfType(dict, key, PLIST_DATA);
    if (!item)
        return false;
    char* data = nullptr;
    uint64_t length = 0;
    plist_get_data_val(item, &data, &length);
    value = data ? std::string(data, length) : std::string();
    free(data);
    return true;
}

bool PlistDocument::dateAt(plist_t dict, const char* key, std::time_t& value)
{
    plist_t item = itemOfType(dict, key, PLIST_DATE);
    if (!item)
        return false;
    int32_t seconds = 0;
    int32_t micros = 0;
    plist_get_date_val(item, &seconds, &micros);
    value = static_cast<std::time_t>(seconds) + kAppleEpochOffset;
    return true;
}

plist_t PlistDocument::dictAt(plist_t dict, const char* key)
{
    return itemOfType(dict, key, PLIST_DICT);
}

std::string PlistDocument::stringValue(plist_t dict, const char* key)
{
    std::string value;
    stringAt(dict, key, value);
    return value;
}

plist_t PlistDocument::newDate(std::time_t secondsSince1970)
{
    return plist_new_date(static_cast<int32_t>(secondsSince1970 - kAppleEpochOffset), 0);
}

} // namespace ravel
