#pragma once

// The stored files the open sessions of this process hold, by backup folder
// and file id, each as it was when first held: its inode, size and change
// times. A restore's session asks whether the file it holds is the one every
// other open session read (the preview's scan among them): a file renamed
// over or written into since is another backup than the one the user saw,
// and the restore refuses it rather than write it.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace ravel {

class ScannedFiles
{
public:
    struct Identity
    {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modified = 0;  // nanoseconds
        std::int64_t changed = 0;   // nanoseconds: no writer can set it back
        bool operator==(const Identity& other) const
        {
            return std::tie(device, inode, size, modified, changed)
                == std::tie(other.device, other.inode, other.size, other.modified, other.changed);
        }
    };

    // The identity of the file fd holds open; false when it cannot be read.
    static bool identityOf(int fd, Identity& identity);
    // Records that holder holds file fileId of the backup folder whose identity is folder.
    static void note(const void* holder, const Identity& folder, const std::string& fileId, const Identity& file);
    // Whether every other holder of that file holds it as file is.
    static bool agrees(const void* holder, const Identity& folder, const std::string& fileId, const Identity& file);
    // holder holds none any more.
    static void forget(const void* holder);

private:
    using Key = std::tuple<std::uint64_t, std::uint64_t, std::string, std::uintptr_t>;
    static std::mutex& mutex();
    static std::map<Key, Identity>& held();
};

} // namespace ravel
