#pragma once

// A backup folder held open, with the folders below it opened on first use and
// kept, so that checking the many stored files of a backup costs one call each
// and never follows a symbolic link below the folder. Used from one thread at
// a time.

#include <cstdint>
#include <string>
#include <unordered_map>

struct stat;

namespace ravel {

class ContentFolder
{
public:
    ContentFolder() = default;
    ~ContentFolder();
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    // The folder itself is the caller's choice and may be reached through a link.
    bool open(const std::string& folder);
    void close();

    // relativeName is "/"-separated below the folder (e.g. "ab/ab12..."): a
    // blocking descriptor for reading it (RegularFile), its status in status,
    // or -1 when it is no regular file or it or a folder on its way is a link,
    // is missing or leaves the folder. The caller closes it.
    int openRegularBelow(const std::string& relativeName, struct stat* status) const;
    // Whether relativeName is a regular file reached without links, of at least leastSize bytes.
    bool isRegular(const std::string& relativeName, std::uint64_t leastSize = 0) const;

private:
    // The descriptor of the folder holding relativeName, kept open, and the
    // last part of the name; -1 as above.
    int parentOf(const std::string& relativeName, std::string& leaf) const;

    int m_fd = -1;
    mutable std::unordered_map<std::string, int> m_folders;
};

} // namespace ravel
