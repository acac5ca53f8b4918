#include "ContentFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Walks the components of name below the open folder, none of them a link.
// Returns the descriptor of the last one opened with lastFlags, or -1.
int openBelow(int folder, const std::string& name, int lastFlags)
{
    if (name.empty() || name.front() == '/')
        return -1;
    int current = folder;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        const bool last = slash == std::string::npos;
        const std::string part = name.substr(start, last ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") {
            if (current != folder)
                ::close(current);
            return -1;
        }
        const int next = ::openat(current, part.c_str(), (last ? lastFlags : kFolderFlags) | O_NOFOLLOW);
        if (current != folder)
            ::close(current);
        if (last || next < 0)
            return next;
        current = next;
        start = slash + 1;
    }
}

std::pair<std::string, std::string> splitLast(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

} // namespace

ContentFile::~ContentFile()
{
    close();
}

void ContentFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
}

bool ContentFile::open(const std::string& folder, const std::string& relativeName)
{
    close();
    const int base = ::open(folder.c_str(), kFolderFlags);
    if (base < 0)
        return false;
    // Non-blocking, so that opening a FIFO returns at once; the type is checked next.
    const int fd = openBelow(base, relativeName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    ::close(base);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool ContentFile::open(const std::string& path)
{
    const auto parts = splitLast(path);
    return open(parts.first, parts.second);
}

long ContentFile::read(char* data, std::size_t length)
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        const ssize_t got = ::read(m_fd, data, length);
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}

bool ContentFile::isRegular(const std::string& folder, const std::string& relativeName)
{
    const int base = ::open(folder.c_str(), kFolderFlags);
    if (base < 0)
        return false;
    // O_PATH opens nothing for reading, so neither a FIFO nor a device is touched.
    const int fd = openBelow(base, relativeName, O_PATH | O_CLOEXEC);
    ::close(base);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

bool ContentFile::isRegular(const std::string& path)
{
    const auto parts = splitLast(path);
    return isRegular(parts.first, parts.second);
}

} // namespace ravel
