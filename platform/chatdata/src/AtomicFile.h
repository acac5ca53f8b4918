#pragma once

// Writes a file under a temporary name beside its target and renames it into
// place at commit(), so a reader never sees half a file. Errors carry the
// system's reason (a full disk, a missing permission). Files are made 0600:
// they hold chats.

#include <cstdint>
#include <string>

namespace ravel {

class DiskSpace;

class AtomicFile
{
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Writes through space when given: it learns of a full disk and may refuse bytes.
    bool open(const std::string& path, DiskSpace* space = nullptr);
    // A write the disk takes only in part fails.
    bool write(const char* data, std::size_t length);
    bool commit();
    // Drops the temporary file; the target is left as it was.
    void discard();

    const std::string& errorText() const { return m_error; }
    // The last failure was the disk (or the user's share of it) being full.
    bool foundDiskFull() const { return m_diskFull; }

    // Writes bytes to path in one go.
    static bool writeWhole(const std::string& path, const std::string& bytes, std::string& error,
                           DiskSpace* space = nullptr);
    // Reads a whole regular file of at most limit bytes; links, FIFOs and
    // devices are refused (see ContentFile).
    static bool readWhole(const std::string& path, std::uint64_t limit, std::string& bytes);
    // Creates path and its parents, each new one open to its owner only (0700).
    static bool makeFolders(const std::string& path, std::string& error, DiskSpace* space = nullptr);

private:
    bool fail(int systemError);

    int m_fd = -1;
    DiskSpace* m_space = nullptr;
    std::string m_path;
    std::string m_temporaryPath;
    std::string m_error;
    bool m_diskFull = false;
};

} // namespace ravel
