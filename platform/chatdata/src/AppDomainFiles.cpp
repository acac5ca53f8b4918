#include "AppDomainFiles.h"

#include "ArchiveSession.h"
#include "BackupPaths.h"
#include "ChatDataLog.h"
#include "ContentFolder.h"

namespace ravel {

bool AppDomainFiles::load(const ArchiveSession& session, const std::string& domain, const ContentFolder& storage)
{
    m_domain = domain;
    m_folder = session.folder();
    m_storage = &storage;
    m_locations.clear();
    return session.forEachEntryWithKey(domain, [&](const BackupEntry& entry, const std::string&) {
        if (entry.kind == BackupEntryKind::File)
            m_locations.emplace(entry.relativePath, Location{session.storagePath(entry), entry.size});
        return true;
    });
}

std::string AppDomainFiles::storagePathOf(const std::string& relativePath) const
{
    const auto found = m_locations.find(relativePath);
    if (found == m_locations.end())
        return std::string();
    // Stored locations always lie below the backup folder; links, FIFOs and
    // files cut short count as missing.
    const std::string& location = found->second.path;
    const bool below = location.size() > m_folder.size() + 1 && location.compare(0, m_folder.size(), m_folder) == 0;
    return below && m_storage->isRegular(location.substr(m_folder.size() + 1), found->second.recordedSize)
        ? location
        : std::string();
}

void AppDomainFiles::readDatabasesThrough(ArchiveSession& session, const ReadStop& stop)
{
    m_session = &session;
    m_stop = &stop;
}

std::string AppDomainFiles::relativePathOf(const std::string& base, const std::string& databasePath) const
{
    if (databasePath.empty())
        return std::string();
    if (!BackupPaths::isSafeRelativePath(databasePath)) {
        ChatDataLog::write("Dropped a media path that leaves the backup: %s", databasePath.c_str());
        return std::string();
    }
    return base + databasePath;
}

std::vector<std::string> AppDomainFiles::filesUnder(const std::string& prefix) const
{
    std::vector<std::string> result;
    for (const auto& location : m_locations) {
        if (location.first.compare(0, prefix.size(), prefix) == 0)
            result.push_back(location.first);
    }
    return result;
}

} // namespace ravel
