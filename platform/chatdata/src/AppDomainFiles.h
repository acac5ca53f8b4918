#pragma once

// The files of one app domain of an open backup, by relative path, so that
// paths found in the app's databases can be turned into files on the computer.

#include "ReadStop.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ravel {

class ArchiveSession;
class ContentFolder;

class AppDomainFiles
{
public:
    // storage is the session's folder held open; it must outlive this object.
    bool load(const ArchiveSession& session, const std::string& domain, const ContentFolder& storage);

    const std::string& domain() const { return m_domain; }
    // Stored location of a file entry, "" when the backup lacks it or holds it
    // shorter than the manifest records (a stored file is never shorter than
    // its plain bytes: encryption only pads).
    std::string storagePathOf(const std::string& relativePath) const;
    // Whether a path dropped is logged: a message made in part first and then
    // whole is told of once, when made whole.
    enum class Dropped { Logged, Unlogged };
    // A path from an app database, relative to base (e.g. "Message/"): its
    // relative path in the domain, or "" (logged unless asked not to) when it
    // is absolute or climbs out.
    std::string relativePathOf(const std::string& base, const std::string& databasePath,
                               Dropped dropped = Dropped::Logged) const;
    // Relative paths under prefix, in no particular order.
    std::vector<std::string> filesUnder(const std::string& prefix) const;

    // Where the domain's databases are read: through session, which holds
    // each one open from its first use (and decrypts it when encrypted), stop
    // asked while they are read and checked; both must outlive this object.
    void readDatabasesThrough(ArchiveSession& session, const ReadStop& stop);
    // Null until readDatabasesThrough: no database can be read then.
    ArchiveSession* session() const { return m_session; }
    const ReadStop& stop() const { return *m_stop; }

private:
    std::string m_domain;
    std::string m_folder;
    const ContentFolder* m_storage = nullptr;
    // A file's stored bytes: its file id as 20 bytes, not a path (a heavy
    // user's domain lists half a million files, for as long as its chats are
    // read again).
    struct Location
    {
        std::array<unsigned char, 20> id{};
        std::uint64_t recordedSize = 0;
    };
    std::unordered_map<std::string, Location> m_locations;
    ArchiveSession* m_session = nullptr;
    const ReadStop* m_stop = &ReadStop::never();
};

} // namespace ravel
