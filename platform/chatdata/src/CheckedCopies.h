#pragma once

// The private copies a restore reads of the files its check reads: each
// one's plain bytes written once into a private folder (WorkCopyFolder, 0700)
// and held open from then on, with the SHA-256 of the bytes written. What the
// check finds sound is then the very thing the restore writes, whatever is
// later written at or into the backup's file, and the digest tells whether
// what reached the phone is that.

#include "WorkCopyFolder.h"

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ravel {

using ChunkSink = std::function<bool(const char* data, std::size_t length)>;

class CheckedCopies
{
public:
    enum class Outcome { Copied, SourceFailed, Stopped, WriteFailed, NoSpace };

    // Writes what source gives into a new private file named name (a file id)
    // and, once all is there, opens it again to read alone: held gets that
    // descriptor, the caller's to close. keepGoing is asked between pieces.
    Outcome copy(const std::string& name, const std::function<bool(const ChunkSink&)>& source,
                 const std::function<bool()>& keepGoing, int& held, std::string& error);
    // Whether the regular file at path holds exactly the bytes copied as
    // name; false when nothing was copied as name.
    bool matches(const std::string& name, const std::string& path) const;

private:
    WorkCopyFolder m_folder;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::string> m_digests;
};

} // namespace ravel
