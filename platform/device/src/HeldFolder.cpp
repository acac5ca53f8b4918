/*
 * Opens the folder a task works in, making any missing parts on the way. It first walks up the
 * path until an open succeeds. It then makes and opens each missing folder inside the handle of
 * the one above it, so only the part that already existed is resolved by path. The caller owns the
 * returned handle; pathOf turns it into a path through the process's own descriptor table.
 */
#include "HeldFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ravel {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

} // namespace

int HeldFolder::make(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos) {
        errno = EINVAL;
        return -1;
    }
    std::vector<std::string> missing;
    std::string there = path;
    int folder = -1;
    // The deepest folder of the path that is there.
    while ((folder = ::open(there.c_str(), kFolderFlags)) < 0) {
        const std::size_t slash = there.find_last_of('/');
        // ENOENT is the only error that moves the walk up; a "." that cannot be opened ends it.
        if (errno != ENOENT || there == ".")
            return -1;
        const std::string name = slash == std::string::npos ? there : there.substr(slash + 1);
        if (name == "..") {
            errno = EINVAL;
            return -1;
        }
        // Empty names from doubled or trailing slashes are dropped, and so is ".".
        if (!name.empty() && name != ".")
            missing.push_back(name);
        there = slash == std::string::npos ? "." : slash == 0 ? "/" : there.substr(0, slash);
    }
    for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
        // Folders made for a task hold chats: only their owner may enter them.
        if (::mkdirat(folder, name->c_str(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            ::close(folder);
            errno = error;
            return -1;
        }
        const int inner = ::openat(folder, name->c_str(), kFolderFlags | O_NOFOLLOW);
        // errno is saved before close, which may change it.
        const int error = errno;
        ::close(folder);
        if (inner < 0) {
            errno = error;
            return -1;
        }
        folder = inner;
    }
    return folder;
}

std::string HeldFolder::pathOf(int folder)
{
    return "/proc/self/fd/" + std::to_string(folder);
}

} // namespace ravel
