/*
 * Holds a backup folder's descriptor and resolves names below it one folder at a time with openat
 * and O_NOFOLLOW, so no link along the way is followed. parentOf checks the name, then looks up
 * the leaf's parent folder in m_folders under m_mutex, opening and caching it when absent. At most
 * kKeptFolders are cached; any further folder lives in a Parent that closes it when dropped.
 * openRegularBelow and isRegular then act on the leaf relative to that parent.
 */
#include "ContentFolder.h"

#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

namespace {

// O_NOFOLLOW makes openat fail on a link, and O_DIRECTORY fails on anything that is not a folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
// A backup spreads its files over 256 folders; a layout with more is still
// read, its further folders opened for each use.
constexpr std::size_t kKeptFolders = 256;

bool isPlainPart(const std::string& part)
{
    return !part.empty() && part != "." && part != "..";
}

// Opens the folders of path below folder one by one, none of them a link.
int openFolders(int folder, const std::string& path)
{
    // Each part is opened relative to the one before, which is then closed unless it is the base:
    // "ab/cd" opens ab in folder, cd in ab, closes ab and returns cd.
    int current = folder;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const bool last = slash == std::string::npos;
        const std::string part = path.substr(start, last ? std::string::npos : slash - start);
        // An empty, "." or ".." part gives -1, so "a//b" or "../x" cannot be resolved.
        const int next = isPlainPart(part) ? ::openat(current, part.c_str(), kFolderFlags) : -1;
        if (current != folder)
            ::close(current);
        if (last || next < 0)
            return next;
        current = next;
        start = slash + 1;
    }
}

} // namespace

ContentFolder::~ContentFolder()
{
    close();
}

bool ContentFolder::open(const std::string& folder)
{
    close();
    // No O_NOFOLLOW here: the top folder may itself be a link.
    m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return m_fd >= 0;
}

void ContentFolder::close()
{
    // Cached folders are closed along with the base.
    for (const auto& kept : m_folders)
        ::close(kept.second);
    m_folders.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

ContentFolder::Parent::~Parent()
{
    // Only a descriptor outside the cache is closed here; a cached one belongs to m_folders.
    if (!m_kept && m_fd >= 0)
        ::close(m_fd);
}

ContentFolder::Parent ContentFolder::parentOf(const std::string& relativeName, std::string& leaf) const
{
    // A closed folder or an absolute name gives -1, marked kept so the destructor closes nothing.
    if (m_fd < 0 || relativeName.empty() || relativeName.front() == '/')
        return Parent(-1, true);
    const std::size_t slash = relativeName.rfind('/');
    leaf = slash == std::string::npos ? relativeName : relativeName.substr(slash + 1);
    if (!isPlainPart(leaf))
        return Parent(-1, true);
    // A name without a slash lives straight in the base folder.
    if (slash == std::string::npos)
        return Parent(m_fd, true);
    const std::string path = relativeName.substr(0, slash);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto kept = m_folders.find(path);
    if (kept != m_folders.end())
        return Parent(kept->second, true);
    const int fd = openFolders(m_fd, path);
    // A failed open, or a full cache, yields a handle that is not cached; a -1 is never closed.
    if (fd < 0 || m_folders.size() >= kKeptFolders)
        return Parent(fd, false);
    m_folders.emplace(path, fd);
    return Parent(fd, true);
}

int ContentFolder::openRegularBelow(const std::string& relativeName, struct stat* status) const
{
    std::string leaf;
    const Parent parent = parentOf(relativeName, leaf);
    return parent.fd() < 0 ? -1 : RegularFile::openAt(parent.fd(), leaf, RegularFile::Reads::Blocking, status);
}

bool ContentFolder::isRegular(const std::string& relativeName, std::uint64_t leastSize) const
{
    std::string leaf;
    const Parent parent = parentOf(relativeName, leaf);
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW stats the leaf itself, so a link there reads as a link, not a regular
    // file.
    return parent.fd() >= 0 && ::fstatat(parent.fd(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) >= leastSize;
}

} // namespace ravel
