/*
 * Makes and removes private folders for work copies under the temporary root. make creates one
 * with mkdtemp, opens it without following links and keeps an exclusive flock on that descriptor
 * for the object's life. The destructor unlinks the folder's entries, removes it and then closes
 * the descriptor. removeLeftovers walks the root for prefixed folders of this user whose lock it
 * can still take.
 */
#include "WorkCopyFolder.h"

#include "TemporaryRoot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

namespace {

const char kPrefix[] = "ravel-chat-";

// Unlinks what a copy folder holds: files and links (never followed); the
// copies make no folders, so one found there is left, and so is its parent.
void removeContents(int folder)
{
    // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a
    // duplicate and the caller's descriptor stays open.
    const int listing = dup(folder);
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            close(listing);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            unlinkat(folder, entry->d_name, 0);
    }
    closedir(entries);
}

} // namespace

WorkCopyFolder::~WorkCopyFolder()
{
    if (m_fd < 0)
        return;
    removeContents(m_fd);
    rmdir(m_path.c_str());
    // Closed last, so the lock is held until the folder has been removed.
    close(m_fd);
}

bool WorkCopyFolder::make(std::string& error)
{
    std::string pattern = TemporaryRoot::path() + "/" + kPrefix + "XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        error = std::string("no temporary folder (") + std::strerror(errno) + ").";
        return false;
    }
    m_fd = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0 || flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        error = std::string("no temporary folder (") + std::strerror(errno) + ").";
        if (m_fd >= 0)
            close(m_fd);
        // Left at -1 so the destructor does nothing for a folder that failed to open or lock.
        m_fd = -1;
        rmdir(pattern.c_str());
        return false;
    }
    m_path = pattern;
    return true;
}

int WorkCopyFolder::removeLeftovers()
{
    const std::string root = TemporaryRoot::path();
    DIR* entries = opendir(root.c_str());
    if (!entries)
        return 0;
    const int rootFd = dirfd(entries);
    int removed = 0;
    while (const dirent* entry = readdir(entries)) {
        // sizeof(kPrefix) - 1 leaves out the terminating NUL, so the 11 characters of
        // "ravel-chat-" are compared.
        if (std::strncmp(entry->d_name, kPrefix, sizeof(kPrefix) - 1) != 0)
            continue;
        struct stat named {};
        if (fstatat(rootFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(named.st_mode)
            || named.st_uid != getuid())
            continue;
        const int folder = openat(rootFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        struct stat opened {};
        // The lock is free only when no process holds the folder any more.
        if (fstat(folder, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino
            && flock(folder, LOCK_EX | LOCK_NB) == 0) {
            removeContents(folder);
            // AT_REMOVEDIR fails while a subfolder remains, so such a folder is kept and not
            // counted.
            removed += unlinkat(rootFd, entry->d_name, AT_REMOVEDIR) == 0 ? 1 : 0;
        }
        close(folder);
    }
    closedir(entries);
    return removed;
}

} // namespace ravel
