#include "TemporaryFileVfs.h"

#include "DiskSpace.h"
#include "TemporaryRoot.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace ravel {

namespace {

const char kName[] = "ravel-temporary";

sqlite3_vfs g_vfs;

sqlite3_vfs* baseVfs()
{
    return static_cast<sqlite3_vfs*>(g_vfs.pAppData);
}

// SQLite keeps the name a file was opened with (for its error messages) as
// its own stack buffer would be kept: the thread's last name stays readable.
thread_local std::array<char, 4098> t_lastName;

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* base = baseVfs();
    if (name)
        return base->xOpen(base, name, file, flags, outFlags);
    std::string path = TemporaryRoot::path() + "/ravel-sqlite-XXXXXX";
    if (path.size() + 2 > t_lastName.size())
        return SQLITE_CANTOPEN;
    const int fd = ::mkstemp(&path[0]);
    if (fd < 0)
        return DiskSpace::isFullError(errno) ? SQLITE_FULL : SQLITE_CANTOPEN;
    ::close(fd);
    // Names end with two zero bytes, as SQLite's own do.
    t_lastName.fill('\0');
    std::memcpy(t_lastName.data(), path.c_str(), path.size());
    // The file exists already (made private by mkstemp); SQLite unlinks it once open.
    // Whatever mode SQLite asks for a file it makes is never applied here: it opens one made already.
    const int reopened = flags & ~SQLITE_OPEN_EXCLUSIVE;
    const int result = base->xOpen(base, t_lastName.data(), file, reopened | SQLITE_OPEN_DELETEONCLOSE, outFlags);
    if (result != SQLITE_OK)
        ::unlink(path.c_str());
    return result;
}

} // namespace

const char* TemporaryFileVfs::name()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        g_vfs = *base;
        g_vfs.pNext = nullptr;
        g_vfs.zName = kName;
        g_vfs.pAppData = base;
        g_vfs.xOpen = &openFile;
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return kName;
}

} // namespace ravel
