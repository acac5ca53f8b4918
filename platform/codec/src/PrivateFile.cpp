/*
 * Creates files private to the user and opens existing paths only when they are regular files,
 * never following a final link. HeldFile keeps such a descriptor open for its own lifetime, names
 * it by its /proc/self/fd path, and hands out close-on-exec duplicates.
 */
#include "PrivateFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

namespace {

int createNew(const std::string& path)
{
    // O_EXCL makes any existing entry at the name, a link included, fail with EEXIST instead of
    // being opened.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool mayReplace(const std::string& path)
{
    struct stat info {};
    // lstat reports on the entry itself, so a link is seen as a link and refused.
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}

} // namespace

int createPrivateFile(const std::string& path)
{
    int descriptor = createNew(path);
    // The second exclusive create runs only after EEXIST and a successful unlink; if something
    // takes the name in between, it fails and -1 is returned.
    if (descriptor < 0 && errno == EEXIST && mayReplace(path) && ::unlink(path.c_str()) == 0)
        descriptor = createNew(path);
    return descriptor;
}

int openRegularFile(const std::string& path)
{
    // Non-blocking: opening a FIFO for reading would wait for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat info {};
    // Testing the open descriptor checks the very file opened, not whatever the path names now.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

std::shared_ptr<const HeldFile> HeldFile::open(const std::string& path)
{
    const int descriptor = openRegularFile(path);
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
    // The copy is the lowest free descriptor, close-on-exec, or -1.
    return ::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0);
}

HeldFile::~HeldFile()
{
    ::close(m_descriptor);
}

} // namespace ravel
