#pragma once

// Opens a file inside a backup folder for reading without ever following a
// symbolic link below the folder and without blocking on a FIFO or a device:
// only regular files are opened. A backup is outside input, so a planted link
// must not make us read (and copy out) a file elsewhere on the computer.

#include <cstdint>
#include <string>

namespace ravel {

class ContentFolder;

class ContentFile
{
public:
    ContentFile() = default;
    ~ContentFile();
    ContentFile(const ContentFile&) = delete;
    ContentFile& operator=(const ContentFile&) = delete;

    // relativeName is "/"-separated below folder (e.g. "ab/ab12..."); the folder
    // itself is the caller's choice and may be reached through a link.
    bool open(const std::string& folder, const std::string& relativeName);
    // The same for a path whose last component alone is backup content.
    bool open(const std::string& path);
    // The same below a folder held open, for readers of many files.
    bool open(const ContentFolder& folder, const std::string& relativeName);
    // The file a descriptor of a regular file holds open, read from its
    // start with a position of its own: what that open found, whatever now
    // lies at its name.
    bool openDuplicate(int descriptor);
    void close();

    std::uint64_t size() const { return m_size; }
    // Reads up to length bytes; 0 at the end, -1 on an error.
    long read(char* data, std::size_t length);
    // Reads exactly length bytes at offset, leaving the read position alone;
    // false when the file ends before them or a read fails.
    bool readAt(std::uint64_t offset, char* data, std::size_t length);

    // Whether relativeName below folder is a regular file reached without
    // links: for readers that open by path themselves (SQLite).
    static bool isRegular(const std::string& folder, const std::string& relativeName);
    static bool isRegular(const std::string& path);

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    // Reads are positioned: duplicates of one descriptor share its offset.
    std::uint64_t m_offset = 0;
};

} // namespace ravel
