#pragma once

// An owned property list (binary or XML, through libplist) with typed reads
// that never trust the document: a missing key or a value of another type
// reads as absent.

#include <plist/plist.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace ravel {

class PlistDocument
{
public:
    // Larger property lists are refused rather than read into memory.
    static constexpr std::uint64_t kMaxFileSize = 64u * 1024u * 1024u;

    PlistDocument() = default;
    explicit PlistDocument(plist_t root) : m_root(root, &plist_free) {}

    bool parse(const std::string& bytes);
    bool load(const std::string& path);
    bool isNull() const { return !m_root; }
    plist_t root() const { return m_root.get(); }

    std::string toBinary() const;
    std::string toXml() const;

    // Typed reads of a dictionary entry; false when the key is missing or of another type.
    static bool stringAt(plist_t dict, const char* key, std::string& value);
    static bool boolAt(plist_t dict, const char* key, bool& value);
    static bool integerAt(plist_t dict, const char* key, std::uint64_t& value);
    static bool dataAt(plist_t dict, const char* key, std::string& value);
    // Seconds since 1970 UTC.
    static bool dateAt(plist_t dict, const char* key, std::time_t& value);
    static plist_t dictAt(plist_t dict, const char* key);
    // The same reads of a node itself.
    static bool stringOf(plist_t node, std::string& value);
    static bool dataOf(plist_t node, std::string& value);
    static std::string stringValue(plist_t dict, const char* key);

    // Seconds between 1970 and 2001, the epoch of plist dates.
    static constexpr std::time_t kAppleEpochOffset = 978307200;
    static plist_t newDate(std::time_t secondsSince1970);

private:
    std::unique_ptr<void, void (*)(plist_t)> m_root{nullptr, &plist_free};
};

} // namespace ravel
