/*
 * Reads one regular file through a descriptor it owns, found below a folder through ContentFolder
 * or duplicated from a descriptor held elsewhere. Every open first closes what was held, and
 * records the size seen when the file was opened. read moves a position of its own with pread,
 * while readAt reads at a given offset and leaves that position alone. The static isRegular calls
 * only test a name.
 */
#include "ContentFile.h"

#include "ContentFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

namespace {

// "a/b/c" gives {"a/b", "c"}, "c" gives {".", "c"}, "/c" gives {"/", "c"}; a trailing slash gives
// an empty last part, which ContentFolder refuses.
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
    // The reset lets close run twice and makes a closed file report size 0.
    m_fd = -1;
    m_size = 0;
    m_offset = 0;
}

bool ContentFile::open(const std::string& folder, const std::string& relativeName)
{
    close();
    // The folder is opened for this call alone; the file descriptor it yields stays open after
    // base is closed.
    ContentFolder base;
    return base.open(folder) && open(base, relativeName);
}

bool ContentFile::open(const ContentFolder& folder, const std::string& relativeName)
{
    close();
    struct stat info {};
    const int fd = folder.openRegularBelow(relativeName, &info);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool ContentFile::openDuplicate(int descriptor)
{
    close();
    struct stat info {};
    // F_DUPFD_CLOEXEC gives a new descriptor that is not inherited across exec; it shares the
    // other's file offset, which pread never uses.
    const int fd = descriptor < 0 ? -1 : ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Anything but a regular file is refused, and the duplicate closed.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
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
        // EINTR is retried; a positive count moves m_offset, 0 is the end and -1 any other error.
        const ssize_t got = ::pread(m_fd, data, length, static_cast<off_t>(m_offset));
        if (got > 0)
            m_offset += static_cast<std::uint64_t>(got);
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}

bool ContentFile::readAt(std::uint64_t offset, char* data, std::size_t length)
{
    if (m_fd < 0)
        return false;
    std::size_t got = 0;
    // Short reads continue; a read of 0 before length is reached means the file ended.
    while (got < length) {
        const ssize_t read = ::pread(m_fd, data + got, length - got, static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        got += static_cast<std::size_t>(read);
    }
    return true;
}

bool ContentFile::isRegular(const std::string& folder, const std::string& relativeName)
{
    ContentFolder base;
    return base.open(folder) && base.isRegular(relativeName);
}

bool ContentFile::isRegular(const std::string& path)
{
    const auto parts = splitLast(path);
    return isRegular(parts.first, parts.second);
}

} // namespace ravel
