#include "FolderRemoval.h"

#include <cerrno>
#include <cstdio>
#include <ftw.h>
#include <sys/stat.h>

namespace ravel {

namespace {

constexpr int kOpenFolders = 16;

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // Depth first: a folder comes after its contents. remove() unlinks a link itself.
    return std::remove(path) == 0 || errno == ENOENT ? 0 : -1;
}

} // namespace

bool FolderRemoval::removeTree(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    // FTW_PHYS: links are reported, never followed, the top one included.
    ::nftw(path.c_str(), removeEntry, kOpenFolders, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

} // namespace ravel
