/*
 * Opens a file for reading only when the handle turns out to be an ordinary file, either by path
 * or by name inside an open folder. Both ways open without blocking and without following a
 * last-part link, then checked() inspects the handle with fstat. It closes the handle on any other
 * kind of file, and clears the non-blocking flag when blocking reads are asked for.
 */
#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

namespace {

int checked(int descriptor, RegularFile::Reads reads, struct stat* status)
{
    // A failed open passes through with its own errno.
    if (descriptor < 0)
        return -1;
    struct stat own {};
    struct stat& info = status ? *status : own;
    const bool read = ::fstat(descriptor, &info) == 0;
    // A folder, pipe or device opens but is closed and reported as ENXIO. A failed fstat keeps its
    // errno, which is saved because close may change it.
    if (!read || !S_ISREG(info.st_mode)) {
        const int error = read ? ENXIO : errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    if (reads == RegularFile::Reads::Blocking)
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

// O_NONBLOCK keeps the open from waiting on a pipe or device. O_NOFOLLOW makes a link as last part
// fail with ELOOP.
constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

} // namespace

int RegularFile::open(const std::string& path, Reads reads, struct stat* status)
{
    return checked(::open(path.c_str(), kFlags), reads, status);
}

int RegularFile::openAt(int folder, const std::string& name, Reads reads, struct stat* status)
{
    return checked(::openat(folder, name.c_str(), kFlags), reads, status);
}

} // namespace ravel
