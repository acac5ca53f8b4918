/*
 * Registers a SQLite VFS that wraps TemporaryFileVfs's own and takes over only names that start
 * with kPrefix. Such a name is parsed as a descriptor number, duplicated, checked to be a regular
 * file, and read with pread through a method table that refuses writes. Every other name, such as
 * a journal or a temporary file, goes to the base VFS kept in pAppData. name() must run before a
 * connection opens the URI from uriOf(), because it does the one-time registration. The caller
 * keeps its own descriptor, since SQLite only closes its duplicate.
 */
#include "HeldFileVfs.h"

#include "TemporaryFileVfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

namespace {

const char kName[] = "ravel-held";
// A held file's name: this prefix and the descriptor's number. It names no
// file on the disk, so nothing can be put in its place.
const char kPrefix[] = "ravel-held-descriptor-";

// Filled once by name(); its pAppData holds the base VFS that every call for a name that is not
// held is forwarded to.
sqlite3_vfs g_vfs;

sqlite3_vfs* baseVfs()
{
    return static_cast<sqlite3_vfs*>(g_vfs.pAppData);
}

// SQLite hands each open file to the VFS as szOsFile raw bytes, so base must stay first for the
// casts from sqlite3_file* to find fd right after it.
struct HeldFile
{
    sqlite3_file base;
    int fd;
};

int descriptorOf(sqlite3_file* file)
{
    return reinterpret_cast<HeldFile*>(file)->fd;
}

int closeFile(sqlite3_file* file)
{
    ::close(descriptorOf(file));
    return SQLITE_OK;
}

// Loops because pread may return fewer bytes than asked: EINTR is retried and 0 means end of file.
// Example: 4096 bytes at offset 8192 of a 10000-byte file reads 1808, zeroes the other 2288 and
// returns SQLITE_IOERR_SHORT_READ.
int readFile(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    auto* bytes = static_cast<char*>(data);
    int got = 0;
    while (got < amount) {
        const ssize_t read = ::pread(descriptorOf(file), bytes + got, std::size_t(amount - got), off_t(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return SQLITE_IOERR_READ;
        if (read == 0)
            break;
        got += int(read);
    }
    if (got == amount)
        return SQLITE_OK;
    // SQLite wants the rest of a short read zeroed.
    std::memset(bytes + got, 0, std::size_t(amount - got));
    return SQLITE_IOERR_SHORT_READ;
}

// openFile hands out held files only when SQLITE_OPEN_READWRITE is absent, so writing and
// truncating are refused outright.
int writeFile(sqlite3_file*, const void*, int, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int truncateFile(sqlite3_file*, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int syncFile(sqlite3_file*, int)
{
    return SQLITE_OK;
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    struct stat status {};
    if (::fstat(descriptorOf(file), &status) != 0)
        return SQLITE_IOERR_FSTAT;
    *size = status.st_size;
    return SQLITE_OK;
}

// Every lock succeeds and no reserved lock is ever reported, matching the immutable capability
// declared below.
int lockFile(sqlite3_file*, int)
{
    return SQLITE_OK;
}

int checkReservedLock(sqlite3_file*, int* reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}

int fileControl(sqlite3_file*, int, void*)
{
    return SQLITE_NOTFOUND;
}

int sectorSize(sqlite3_file*)
{
    return 4096;
}

// Tells SQLite the content will not change while it is open, so it does no change detection on it.
int deviceCharacteristics(sqlite3_file*)
{
    return SQLITE_IOCAP_IMMUTABLE;
}

// A version 1 table, so SQLite looks for none of the later shared-memory or memory-map methods.
sqlite3_io_methods methods()
{
    sqlite3_io_methods made {};
    made.iVersion = 1;
    made.xClose = closeFile;
    made.xRead = readFile;
    made.xWrite = writeFile;
    made.xTruncate = truncateFile;
    made.xSync = syncFile;
    made.xFileSize = fileSize;
    made.xLock = lockFile;
    made.xUnlock = lockFile;
    made.xCheckReservedLock = checkReservedLock;
    made.xFileControl = fileControl;
    made.xSectorSize = sectorSize;
    made.xDeviceCharacteristics = deviceCharacteristics;
    return made;
}

const sqlite3_io_methods kMethods = methods();

// Only the prefix is compared here; openFile checks that the rest is a plain number.
bool isHeldName(const char* name)
{
    return name && std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0;
}

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    if (!isHeldName(name))
        return baseVfs()->xOpen(baseVfs(), name, file, flags, outFlags);
    // Cleared before any failure return, so SQLite does not call xClose on a file that never
    // opened.
    file->pMethods = nullptr;
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || (flags & SQLITE_OPEN_READWRITE) != 0)
        return SQLITE_CANTOPEN;
    char* end = nullptr;
    // Example: "ravel-held-descriptor-7" gives 7, while "…-7x", "…-" and "…--3" are refused by the
    // checks below.
    const long held = std::strtol(name + sizeof kPrefix - 1, &end, 10);
    if (end == name + sizeof kPrefix - 1 || *end != '\0' || held < 0)
        return SQLITE_CANTOPEN;
    // A descriptor of SQLite's own, closed with its connection.
    const int fd = ::fcntl(int(held), F_DUPFD_CLOEXEC, 0);
    struct stat status {};
    // The duplicate is closed on every failure so that it does not leak.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return SQLITE_CANTOPEN;
    }
    reinterpret_cast<HeldFile*>(file)->fd = fd;
    file->pMethods = &kMethods;
    if (outFlags)
        *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

// A held name is returned unchanged, so openFile sees the same prefix again. The name and its
// terminator must fit in size.
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    if (!isHeldName(name))
        return baseVfs()->xFullPathname(baseVfs(), name, size, out);
    if (int(std::strlen(name)) >= size)
        return SQLITE_CANTOPEN;
    std::strcpy(out, name);
    return SQLITE_OK;
}

int access(sqlite3_vfs*, const char* name, int flags, int* result)
{
    // Nothing lies beside a held file: no journal, no log.
    if (isHeldName(name)) {
        *result = 0;
        return SQLITE_OK;
    }
    return baseVfs()->xAccess(baseVfs(), name, flags, result);
}

} // namespace

// call_once makes concurrent first calls register only once. Copying the base struct keeps all of
// its other methods. szOsFile takes the larger size because openFile passes the same buffer to the
// base xOpen for names that are not held. The VFS is registered without becoming the default.
const char* HeldFileVfs::name()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(TemporaryFileVfs::name());
        g_vfs = *base;
        g_vfs.pNext = nullptr;
        g_vfs.zName = kName;
        g_vfs.pAppData = base;
        g_vfs.szOsFile = base->szOsFile > int(sizeof(HeldFile)) ? base->szOsFile : int(sizeof(HeldFile));
        g_vfs.xOpen = &openFile;
        g_vfs.xFullPathname = &fullPathname;
        g_vfs.xAccess = &access;
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return kName;
}

// mode=ro makes SQLite open without SQLITE_OPEN_READWRITE, which openFile requires. The string is
// read as a URI only when the opener enables URI file names.
std::string HeldFileVfs::uriOf(int descriptor)
{
    return std::string("file:") + kPrefix + std::to_string(descriptor) + "?mode=ro&immutable=1";
}

} // namespace ravel
