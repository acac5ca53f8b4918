#pragma once

// The "file" column of Manifest.db: an NSKeyedArchiver property list of one
// MBFile object with the entry's size, dates, mode, protection class and,
// in encrypted backups, its wrapped key.

#include <cstdint>
#include <ctime>
#include <string>

namespace ravel {

struct FileMetadata
{
    std::string relativePath;
    std::string linkTarget;
    std::uint64_t size = 0;
    std::uint32_t mode = 0;
    std::uint32_t protectionClass = 0;
    std::time_t lastModified = 0;
    std::time_t birth = 0;
    std::uint64_t inode = 0;
    std::string encryptionKey;  // 4-byte class + wrapped key; empty in plain backups

    std::string encode() const;
    // False for anything that is not an archived MBFile (dangling or looping references included).
    bool decode(const std::string& bytes);
};

} // namespace ravel
