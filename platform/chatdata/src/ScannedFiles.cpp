/*
 * Keeps one process-wide map, under one mutex, of which holder holds which stored backup file, and
 * the identity each file had when that holder noted it. Each key is the folder's device and inode,
 * then the file id, then the holder's address. So every entry of one file sits next to the others,
 * ordered by holder. note adds a holder's entry, agrees compares a caller's view of a file against
 * every other holder's, and forget drops all of one holder's entries.
 */
#include "ScannedFiles.h"

#include <iterator>
#include <sys/stat.h>

namespace ravel {

// Works on the open descriptor, not on a name, so a later rename cannot change the answer. A
// negative fd returns false and leaves identity untouched.
bool ScannedFiles::identityOf(int fd, Identity& identity)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return false;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::uint64_t>(status.st_size);
    // Seconds and nanoseconds fold into one count: 5 s and 7 ns give 5000000007.
    identity.modified = std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    identity.changed = std::int64_t(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    return true;
}

// Never destroyed: a session a thread still frees while the process exits
// forgets its files after the exit handlers have run.
std::mutex& ScannedFiles::mutex()
{
    static std::mutex* const guard = new std::mutex;
    return *guard;
}

std::map<ScannedFiles::Key, ScannedFiles::Identity>& ScannedFiles::held()
{
    static auto* const files = new std::map<Key, Identity>;
    return *files;
}

void ScannedFiles::note(const void* holder, const Identity& folder, const std::string& fileId, const Identity& file)
{
    const std::lock_guard<std::mutex> lock(mutex());
    // emplace leaves an existing key alone, so a holder noting the same file twice keeps the
    // identity it noted first.
    held().emplace(Key(folder.device, folder.inode, fileId, reinterpret_cast<std::uintptr_t>(holder)), file);
}

bool ScannedFiles::agrees(const void* holder, const Identity& folder, const std::string& fileId, const Identity& file)
{
    const std::lock_guard<std::mutex> lock(mutex());
    // The holders of one file sort together, from the null holder on.
    for (auto it = held().lower_bound(Key(folder.device, folder.inode, fileId, 0));
         it != held().end() && std::get<0>(it->first) == folder.device && std::get<1>(it->first) == folder.inode
         && std::get<2>(it->first) == fileId;
         ++it) {
        // The caller's own entry is skipped. With no other holder the range holds nothing to
        // compare, and the file agrees.
        if (std::get<3>(it->first) != reinterpret_cast<std::uintptr_t>(holder) && !(it->second == file))
            return false;
    }
    return true;
}

void ScannedFiles::forget(const void* holder)
{
    const std::lock_guard<std::mutex> lock(mutex());
    // The holder is the key's last part, so its entries are spread through the map and the whole
    // map is walked; erase returns the next entry.
    for (auto it = held().begin(); it != held().end();)
        it = std::get<3>(it->first) == reinterpret_cast<std::uintptr_t>(holder) ? held().erase(it) : std::next(it);
}

} // namespace ravel
