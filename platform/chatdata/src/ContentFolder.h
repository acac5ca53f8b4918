#pragma once

// A backup folder held open, with the folders below it opened on first use and
// kept, so that checking the many stored files of a backup costs one call each
// and never follows a symbolic link below the folder. Once open, several
// threads may open and check files below it at once.

#include <cstdint>
#include <mutex>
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
    // Neither is called while other threads use the folder.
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
    // The folder holding a file: one kept open, or, once too many are kept,
    // one opened for this use alone and closed with the handle.
    class Parent
    {
    public:
        Parent(int fd, bool kept) : m_fd(fd), m_kept(kept) {}
        ~Parent();
        Parent(const Parent&) = delete;
        Parent& operator=(const Parent&) = delete;
        int fd() const { return m_fd; }

    private:
        int m_fd;
        bool m_kept;
    };

    // The folder holding relativeName, and the last part of the name; its
    // fd() is -1 as above.
    Parent parentOf(const std::string& relativeName, std::string& leaf) const;

    int m_fd = -1;
    // A kept folder stays open until close(), so that threads use it without the lock.
    mutable std::mutex m_mutex;
    mutable std::unordered_map<std::string, int> m_folders;
};

} // namespace ravel
