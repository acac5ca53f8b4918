#include "AppDomainFiles.h"

#include "ArchiveSession.h"
#include "BackupPaths.h"
#include "ChatDataLog.h"

#include <sys/stat.h>

namespace ravel {

bool AppDomainFiles::load(const ArchiveSession& session, const std::string& domain)
{
    m_domain = domain;
    m_locations.clear();
    return session.forEachFileLocation(domain, [this](const std::string& relativePath, const std::string& location) {
        m_locations.emplace(relativePath, location);
    });
}

std::string AppDomainFiles::storagePathOf(const std::string& relativePath) const
{
    const auto found = m_locations.find(relativePath);
    if (found == m_locations.end())
        return std::string();
    struct stat info {};
    return stat(found->second.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? found->second : std::string();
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
