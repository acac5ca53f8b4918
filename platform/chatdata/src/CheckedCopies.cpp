/*
 * Writes each private copy once while hashing it with SHA-256, keeps that digest by name, and
 * later compares another file's digest with it. copy streams the source through writeAll and the
 * digest together, reopens the finished file for reading, and records the digest only when that
 * reopen succeeds. On every other outcome it unlinks the file it made. matches looks up the stored
 * digest under m_mutex and hashes the other file outside the lock with digestOfFile.
 */
#include "CheckedCopies.h"

#include "DiskSpace.h"
#include "RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ravel {

namespace {

// Read buffer for digestOfFile: one mebibyte a pass.
constexpr std::size_t kDigestChunk = 1 << 20;

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

DigestContext startDigest()
{
    // A context that cannot be allocated or started on SHA-256 comes back empty, so callers test
    // it once.
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        context.reset();
    return context;
}

bool endDigest(EVP_MD_CTX* context, std::string& digest)
{
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // length is set by the digest; for SHA-256 it is 32 of the EVP_MAX_MD_SIZE bytes.
    if (EVP_DigestFinal_ex(context, bytes, &length) != 1)
        return false;
    digest.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

// The digest of the file fd holds, read no further than the size it had when
// the reading began: a file that grows meanwhile is told by its size.
bool digestOfFile(int fd, std::string& digest)
{
    struct stat status {};
    DigestContext context = startDigest();
    if (!context || ::fstat(fd, &status) != 0)
        return false;
    std::vector<char> chunk(kDigestChunk);
    std::uint64_t remaining = static_cast<std::uint64_t>(status.st_size);
    off_t offset = 0;
    while (remaining > 0) {
        // pread reads at an explicit offset, leaving the descriptor's position alone; each pass
        // reads at most a chunk or what remains of the starting size.
        const ssize_t got = ::pread(fd, chunk.data(), std::min<std::uint64_t>(chunk.size(), remaining), offset);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of zero before remaining reaches zero means the file shrank, and it fails as a
        // read error does.
        if (got <= 0 || EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(got)) != 1)
            return false;
        remaining -= static_cast<std::uint64_t>(got);
        offset += got;
    }
    char more = 0;
    // One byte more must read as the end; a file that grew past its first size fails rather than
    // being hashed by a prefix.
    return ::pread(fd, &more, 1, offset) == 0 && endDigest(context.get(), digest);
}

bool writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        // Short writes continue with the rest and EINTR is retried; a write of zero gets EIO so
        // the caller always has an errno to report.
        const ssize_t done = ::write(fd, data, length);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = EIO;
            return false;
        }
        data += done;
        length -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace

CheckedCopies::Outcome CheckedCopies::copy(const std::string& name,
                                           const std::function<bool(const ChunkSink&)>& source,
                                           const std::function<bool()>& keepGoing, int& held, std::string& error)
{
    held = -1;
    // Held for the whole copy: the folder is made once, and copies into it run one at a time.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_folder.path().empty() && !m_folder.make(error))
        return DiskSpace::isFullError(errno) ? Outcome::NoSpace : Outcome::WriteFailed;
    const std::string path = m_folder.path() + "/" + name;
    // O_EXCL with O_NOFOLLOW refuses any name already present, a link included, so no existing
    // file is written through; 0600 keeps it to the owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    DigestContext context = startDigest();
    if (fd < 0 || !context) {
        // errno is saved before close can change it.
        const int openError = errno;
        if (fd >= 0)
            ::close(fd);
        error = std::string("its private copy cannot be made (") + std::strerror(openError) + ").";
        return DiskSpace::isFullError(openError) ? Outcome::NoSpace : Outcome::WriteFailed;
    }
    bool stopped = false;
    int writeError = 0;
    const bool read = source([&](const char* data, std::size_t length) {
        // keepGoing is asked before each piece; on false the sink returns false, and stopped tells
        // that case apart from a failed write or digest.
        stopped = !keepGoing();
        if (stopped)
            return false;
        if (!writeAll(fd, data, length)) {
            writeError = errno;
            return false;
        }
        return EVP_DigestUpdate(context.get(), data, length) == 1;
    });
    // A failed close can report a write error that showed late; it counts only when nothing failed
    // earlier, so the first error is the one reported.
    if (::close(fd) != 0 && read && writeError == 0)
        writeError = errno;
    std::string digest;
    if (read && writeError == 0 && endDigest(context.get(), digest))
        held = RegularFile::open(path, RegularFile::Reads::Blocking);
    if (held >= 0) {
        m_digests[name] = digest;
        return Outcome::Copied;
    }
    ::unlink(path.c_str());
    // By here the file is gone; a stop is reported ahead of any write error because the sink
    // returned false for it.
    if (stopped) {
        error = "its copy was stopped.";
        return Outcome::Stopped;
    }
    // read true with no write error means the digest could not end or the reopen failed, reported
    // as EIO; otherwise the source failed on its own.
    if (writeError != 0 || read) {
        error = std::string("its private copy cannot be written (") + std::strerror(writeError ? writeError : EIO) + ").";
        return DiskSpace::isFullError(writeError) ? Outcome::NoSpace : Outcome::WriteFailed;
    }
    return Outcome::SourceFailed;
}

bool CheckedCopies::matches(const std::string& name, const std::string& path) const
{
    std::string expected;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_digests.find(name);
        if (found == m_digests.end())
            return false;
        expected = found->second;
    }
    // Opened with RegularFile's non-blocking mode, unlike the copy's own reopen.
    const int fd = RegularFile::open(path, RegularFile::Reads::NonBlocking);
    std::string digest;
    const bool read = fd >= 0 && digestOfFile(fd, digest);
    if (fd >= 0)
        ::close(fd);
    // Also false when the file cannot be opened or read to its end.
    return read && digest == expected;
}

} // namespace ravel
