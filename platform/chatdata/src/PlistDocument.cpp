/*
 * Wraps a libplist tree owned through m_root and converts it to binary or XML bytes. It reads a
 * dictionary entry only when both the container and the entry have the expected node type. Dates
 * move between seconds since 1970 and the 2001-based plist epoch.
 */
#include "PlistDocument.h"

#include "AtomicFile.h"

namespace ravel {

namespace {

plist_t itemOfType(plist_t dict, const char* key, plist_type type)
{
    // Null, a node that is not a dictionary, a missing key or a value of another type all give
    // null, which every typed read turns into false.
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return nullptr;
    plist_t item = plist_dict_get_item(dict, key);
    return item && plist_get_node_type(item) == type ? item : nullptr;
}

} // namespace

bool PlistDocument::parse(const std::string& bytes)
{
    // Reset first, so refused or unparsable input leaves the document null.
    m_root.reset();
    if (bytes.size() < 8 || bytes.size() > kMaxFileSize)
        return false;
    plist_t root = nullptr;
    // libplist tells binary from XML itself; success is judged only by whether a root came back.
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    m_root.reset(root);
    return root != nullptr;
}

bool PlistDocument::load(const std::string& path)
{
    m_root.reset();
    std::string bytes;
    return AtomicFile::readWhole(path, kMaxFileSize, bytes) && parse(bytes);
}

std::string PlistDocument::toBinary() const
{
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(m_root.get(), &data, &length);
    // The libplist buffer is copied, then freed; an empty string means conversion failed.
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
    return stringOf(itemOfType(dict, key, PLIST_STRING), value);
}

bool PlistDocument::stringOf(plist_t item, std::string& value)
{
    if (!item || plist_get_node_type(item) != PLIST_STRING)
        return false;
    // Not plist_get_string_val: libplist aborts on a string with a NUL byte inside.
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(item, &length);
    value = text ? std::string(text, length) : std::string();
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
    // Only unsigned integer nodes are read.
    plist_get_uint_val(item, &value);
    return true;
}

bool PlistDocument::dataAt(plist_t dict, const char* key, std::string& value)
{
    return dataOf(itemOfType(dict, key, PLIST_DATA), value);
}

bool PlistDocument::dataOf(plist_t item, std::string& value)
{
    if (!item || plist_get_node_type(item) != PLIST_DATA)
        return false;
    char* data = nullptr;
    uint64_t length = 0;
    plist_get_data_val(item, &data, &length);
    // plist_get_data_val hands back its own copy, freed once copied into value.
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
    // Microseconds are dropped; plist seconds 0 gives 978307200, the first second of 2001.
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
    // Empty both when the key is absent and when the string is empty.
    stringAt(dict, key, value);
    return value;
}

plist_t PlistDocument::newDate(std::time_t secondsSince1970)
{
    // The inverse of dateAt: 978307200 becomes 0 plist seconds.
    return plist_new_date(static_cast<int32_t>(secondsSince1970 - kAppleEpochOffset), 0);
}

} // namespace ravel
