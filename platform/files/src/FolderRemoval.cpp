#include "FolderRemoval.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ravel {

namespace {

// Folders deeper than this stay (every level holds a handle); their removal fails.
constexpr int kMaxDepth = 128;

bool emptyFolder(int folder, dev_t device, int depth);

// Removes name inside folder: a folder (of the same file system) with what it
// holds, anything else, a link too, itself.
bool removeEntry(int folder, const char* name, dev_t device, int depth)
{
    // Opened before it is emptied, so that what is emptied is what was opened:
    // a link or a file does not open as a folder and is unlinked itself.
    const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (inner < 0) {
        if (errno == ENOTDIR || errno == ELOOP)
            return ::unlinkat(folder, name, 0) == 0 || errno == ENOENT;
        return errno == ENOENT;
    }
    struct stat info {};
    const bool emptied = ::fstat(inner, &info) == 0 && info.st_dev == device && depth < kMaxDepth
        && emptyFolder(inner, device, depth + 1);
    ::close(inner);
    return emptied && (::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

bool emptyFolder(int folder, dev_t device, int depth)
{
    // A copy of the handle shares its place in the listing: from the start,
    // however far a listing through the handle went before.
    const int listed = ::dup(folder);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    ::rewinddir(dir);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    bool allGone = true;
    for (const std::string& name : names)
        allGone = removeEntry(folder, name.c_str(), device, depth) && allGone;
    return allGone;
}

} // namespace

bool FolderRemoval::emptyFolderAt(int folder)
{
    struct stat info {};
    return folder >= 0 && ::fstat(folder, &info) == 0 && emptyFolder(folder, info.st_dev, 0);
}

bool FolderRemoval::removeTreeAt(int parent, const std::string& name)
{
    struct stat info {};
    if (parent < 0 || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || ::fstat(parent, &info) != 0)
        return false;
    return removeEntry(parent, name.c_str(), info.st_dev, 0);
}

bool FolderRemoval::removeTree(const std::string& path)
{
    // Links above the last part are the computer's own layout.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return errno == ENOENT;
    const bool removed = removeTreeAt(parent, name);
    ::close(parent);
    return removed;
}

} // namespace ravel
