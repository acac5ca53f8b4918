/*
 * Writes a file under path.partial and renames it over the target at commit(), passing every write
 * through an optional DiskSpace that may refuse bytes and learns of failures. Any failure records
 * a message with the path and the system's reason, notes a full disk, and removes the temporary
 * file, so the target is either left as it was or replaced whole. Static helpers write or read a
 * whole file in one call and create chains of folders.
 */
#include "AtomicFile.h"

#include "ContentFile.h"
#include "DiskSpace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

AtomicFile::~AtomicFile()
{
    discard();
}

// Every failure ends here, and discard() leaves the object holding no descriptor and no temporary
// file.
bool AtomicFile::fail(int systemError)
{
    m_error = "Cannot write " + m_path + ": " + std::strerror(systemError) + ".";
    m_diskFull = DiskSpace::isFullError(systemError);
    if (m_space)
        m_space->noteFailure(systemError);
    discard();
    return false;
}

bool AtomicFile::open(const std::string& path, DiskSpace* space)
{
    discard();
    m_path = path;
    m_space = space;
    m_temporaryPath = path + ".partial";
    // Private from the start, and never through a link left at the temporary name:
    // whatever is there is removed first.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // O_EXCL never opens a file or link already at the name; an old one is unlinked and the open
    // tried once more.
    int fd = ::open(m_temporaryPath.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST && ::unlink(m_temporaryPath.c_str()) == 0)
        fd = ::open(m_temporaryPath.c_str(), flags, 0600);
    if (fd < 0) {
        // Cleared first, so discard() in fail() does not delete a file this call did not create.
        m_temporaryPath.clear();
        return fail(errno);
    }
    m_fd = fd;
    return true;
}

// Callers hand pieces of a chunk or more: they go to the disk as they come, unbuffered.
bool AtomicFile::write(const char* data, std::size_t length)
{
    if (m_fd < 0)
        return false;
    // DiskSpace may grant fewer bytes than asked: those are written, then the write fails with its
    // refusal. Example: 100 asked, 60 taken, 60 written, then failure and the temporary file
    // removed.
    const std::size_t taken = m_space ? m_space->take(length) : length;
    std::size_t written = 0;
    while (written < taken) {
        const ssize_t done = ::write(m_fd, data + written, taken - written);
        if (done < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as EIO, so the loop cannot spin.
        if (done <= 0)
            return fail(done < 0 ? errno : EIO);
        written += static_cast<std::size_t>(done);
    }
    if (taken < length)
        return fail(m_space->refusal());
    return true;
}

bool AtomicFile::commit()
{
    if (m_fd < 0)
        return false;
    // Closed before the rename so an error reported by close() fails the commit instead of
    // publishing the file; m_fd is cleared so discard() does not close it twice.
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!closed)
        return fail(errno);
    if (std::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
        return fail(errno);
    // Cleared so a later discard(), such as the destructor's, removes nothing.
    m_temporaryPath.clear();
    return true;
}

void AtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporaryPath.empty()) {
        std::remove(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}

bool AtomicFile::writeWhole(const std::string& path, const std::string& bytes, std::string& error,
                            DiskSpace* space)
{
    AtomicFile file;
    if (file.open(path, space) && file.write(bytes.data(), bytes.size()) && file.commit())
        return true;
    error = file.errorText();
    return false;
}

bool AtomicFile::readWhole(const std::string& path, std::uint64_t limit, std::string& bytes)
{
    ContentFile file;
    // A file over limit is refused, and bytes is left unchanged on any failure.
    if (!file.open(path) || file.size() > limit)
        return false;
    std::string result(static_cast<std::size_t>(file.size()), '\0');
    std::size_t done = 0;
    while (done < result.size()) {
        const long got = file.read(&result[done], result.size() - done);
        // A read ending early, say because the file shrank, fails rather than returning a
        // zero-padded buffer.
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    bytes.swap(result);
    return true;
}

bool AtomicFile::makeFolders(const std::string& path, std::string& error, DiskSpace* space)
{
    // Folders made here hold chats: only their owner may enter them.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // EEXIST is accepted since parents usually exist; a folder already there keeps its own
        // mode.
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            if (space)
                space->noteFailure(errno);
            error = "Cannot create the folder " + part + ": " + std::strerror(errno) + ".";
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    // EEXIST also comes from a non-folder holding the name, so the end of the chain must be a
    // folder.
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "Cannot create the folder " + path + ": not a folder.";
        return false;
    }
    return true;
}

} // namespace ravel
