/*
 * Makes files that no other user can read and that cannot be swapped for a link, and keeps files
 * the user named open by descriptor. createPrivateFile creates with an exclusive flag and may
 * replace only a regular file the user owns. sealedMemoryFile copies bytes into an anonymous
 * memory file and then seals it. HeldFile keeps a checked descriptor and names it through
 * /proc/self/fd, so a later open reaches that same file.
 */
#include "PrivateFile.h"

#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

namespace {

int createNew(const std::string& path)
{
    // O_EXCL with O_NOFOLLOW makes the call fail rather than reuse or follow anything already at
    // the name.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool mayReplace(const std::string& path)
{
    struct stat info {};
    // lstat judges a symbolic link as itself, never as its target, so a link is never unlinked and
    // replaced.
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}

} // namespace

int createPrivateFile(const std::string& path)
{
    int descriptor = createNew(path);
    // Only EEXIST leads to one retry; if something appears at the name again before the second
    // create, that create fails as well.
    if (descriptor < 0 && errno == EEXIST && mayReplace(path) && ::unlink(path.c_str()) == 0)
        descriptor = createNew(path);
    return descriptor;
}

int sealedMemoryFile(const void* bytes, int64_t length)
{
    // A negative length makes no file at all.
    const int descriptor = length >= 0 ? memfd_create("parlowe-memory", MFD_CLOEXEC | MFD_ALLOW_SEALING) : -1;
    if (descriptor < 0)
        return -1;
    const auto* from = static_cast<const char*>(bytes);
    int64_t written = 0;
    while (written < length) {
        const ssize_t part = ::write(descriptor, from + written, static_cast<size_t>(length - written));
        // A write cut short by a signal is retried; any other error, or a write of zero bytes,
        // ends the loop, and the length check below then discards the file.
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            break;
        written += part;
    }
    if (written != length
        || fcntl(descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

std::shared_ptr<const HeldFile> HeldFile::open(const std::string& path)
{
    const int descriptor = RegularFile::open(path);
    if (descriptor < 0)
        return nullptr;
    return std::shared_ptr<const HeldFile>(new HeldFile(descriptor));
}

HeldFile::HeldFile(int descriptor)
    : m_descriptor(descriptor)
    , m_path("/proc/self/fd/" + std::to_string(descriptor))
{
}

int HeldFile::duplicate() const
{
    return ::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0);
}

HeldFile::~HeldFile()
{
    ::close(m_descriptor);
}

} // namespace ravel
