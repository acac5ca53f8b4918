/*
 * Indexes one domain's file entries by relative path, so that paths read from the app's databases
 * can be mapped to stored files, and records the session and stop through which those databases
 * are later read. load fills the index from the manifest, packing each 40-digit file id into 20
 * bytes, and storagePathOf unpacks it back into hex before checking the stored file.
 * readDatabasesThrough must be called before a database of the domain can be opened, since
 * session() stays null until then.
 */
#include "AppDomainFiles.h"

#include "ArchiveSession.h"
#include "BackupPaths.h"
#include "ChatDataLog.h"
#include "ContentFolder.h"

namespace ravel {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int valueOf(char digit)
{
    // Only digits and lowercase 'a' to 'f' are expected here: 'a' maps to 10 and 'f' to 15.
    return digit <= '9' ? digit - '0' : digit - 'a' + 10;
}

} // namespace

bool AppDomainFiles::load(const ArchiveSession& session, const std::string& domain, const ContentFolder& storage)
{
    m_domain = domain;
    m_folder = session.folder();
    m_storage = &storage;
    // Cleared so that loading another domain keeps no paths of the one before.
    m_locations.clear();
    return session.forEachEntryWithKey(domain, [&](const BackupEntry& entry, const std::string&) {
        // The session hands out only entries whose id is 40 hex digits (BackupPaths::isFileId).
        if (entry.kind != BackupEntryKind::File)
            return true;
        Location location;
        location.recordedSize = entry.size;
        // Each byte takes two digits, the first as its high nibble: "a3" gives 10 << 4 | 3, that
        // is 163.
        for (std::size_t i = 0; i < location.id.size(); ++i)
            location.id[i] = static_cast<unsigned char>(valueOf(entry.fileId[2 * i]) << 4 | valueOf(entry.fileId[2 * i + 1]));
        // emplace keeps the first entry when a path is listed twice.
        m_locations.emplace(entry.relativePath, location);
        return true;
    });
}

std::string AppDomainFiles::storagePathOf(const std::string& relativePath) const
{
    const auto found = m_locations.find(relativePath);
    if (found == m_locations.end())
        return std::string();
    std::string fileId;
    // Reverses load's packing, high nibble first, giving back the lowercase 40-digit id.
    for (const unsigned char byte : found->second.id) {
        fileId += kHexDigits[byte >> 4];
        fileId += kHexDigits[byte & 0xf];
    }
    // Links, FIFOs and files cut short count as missing.
    return m_storage->isRegular(BackupPaths::storageName(fileId), found->second.recordedSize)
        ? BackupPaths::storagePath(m_folder, fileId)
        : std::string();
}

void AppDomainFiles::readDatabasesThrough(ArchiveSession& session, const ReadStop& stop)
{
    m_session = &session;
    m_stop = &stop;
}

std::string AppDomainFiles::relativePathOf(const std::string& base, const std::string& databasePath,
                                           Dropped dropped) const
{
    if (databasePath.empty())
        return std::string();
    // Checked before joining, so an absolute or climbing path yields "" and is never joined to
    // base.
    if (!BackupPaths::isSafeRelativePath(databasePath)) {
        if (dropped == Dropped::Logged)
            ChatDataLog::write("Dropped a media path that leaves the backup: %s", databasePath.c_str());
        return std::string();
    }
    return base + databasePath;
}

std::vector<std::string> AppDomainFiles::filesUnder(const std::string& prefix) const
{
    std::vector<std::string> result;
    for (const auto& location : m_locations) {
        // A plain string-prefix test: a prefix without a trailing slash also matches siblings, as
        // "Message" matches "Messages/a".
        if (location.first.compare(0, prefix.size(), prefix) == 0)
            result.push_back(location.first);
    }
    return result;
}

} // namespace ravel
