/*
 * Wraps an ArchiveSession in a reader that opens a backup by folder and password, lists its
 * device, apps, domains and entries, and extracts or reads single files. Calls that can fail leave
 * their error text in m_error, which is cleared on success. Without a session, the listings return
 * empty results and the file calls return false.
 */
#include "ravel_backup_archive.h"

#include "ArchiveSession.h"
#include "ChatAppCatalog.h"
#include "ChatDatabaseCheck.h"
#include "ReadStop.h"

namespace ravel {

namespace {
// Files above 512 MiB (512 << 20 bytes) are refused by readFile rather than read into one string.
constexpr std::uint64_t kMaxInMemoryFile = 512ull << 20;
}

BackupReader::BackupReader() = default;
BackupReader::~BackupReader() = default;

bool BackupReader::open(const std::string& folder, const std::string& password)
{
    // Each open builds a fresh session, even if it then fails, so later calls see only the new
    // session's state.
    m_session = std::make_unique<ArchiveSession>();
    // openWithPassword runs only when the folder opened; either failure takes the session's error
    // text.
    const bool ok = m_session->open(folder) && m_session->openWithPassword(password);
    m_error = ok ? std::string() : m_session->errorText();
    return ok;
}

bool BackupReader::isEncrypted() const
{
    return m_session && m_session->isEncrypted();
}

BackupDeviceInfo BackupReader::device() const
{
    return m_session ? m_session->device() : BackupDeviceInfo();
}

std::vector<BackupApplication> BackupReader::applications() const
{
    return m_session ? m_session->applications() : std::vector<BackupApplication>();
}

std::vector<BackupEntry> BackupReader::entries(const std::string& domain) const
{
    std::vector<BackupEntry> result;
    if (m_session)
        m_session->forEachEntry(domain, [&result](const BackupEntry& entry) {
            result.push_back(entry);
            return true;
        });
    return result;
}

std::vector<std::string> BackupReader::domains() const
{
    std::vector<std::string> names;
    if (m_session)
        m_session->domains(names);
    return names;
}

bool BackupReader::extract(const BackupEntry& entry, const std::string& targetPath)
{
    // This overload never stops early: its keepGoing always answers true.
    return extract(entry, targetPath, [] { return true; });
}

bool BackupReader::extract(const BackupEntry& entry, const std::string& targetPath,
                           const std::function<bool()>& keepGoing)
{
    // Extraction needs the manifest to be open, not only a session to exist.
    if (!m_session || !m_session->isManifestOpen()) {
        m_error = "The backup is not open.";
        return false;
    }
    const bool ok = m_session->extract(entry, targetPath, keepGoing);
    m_error = ok ? std::string() : m_session->errorText();
    return ok;
}

bool BackupReader::extractFoundDamage() const
{
    return m_session && m_session->extractFoundDamage();
}

bool BackupReader::readFile(const BackupEntry& entry, std::string& bytes)
{
    if (!m_session || !m_session->isManifestOpen()) {
        m_error = "The backup is not open.";
        return false;
    }
    if (entry.size > kMaxInMemoryFile) {
        m_error = "The file " + entry.relativePath + " is too large to read into memory.";
        return false;
    }
    std::string result;
    // The size was checked against the limit above, so the cast to size_t cannot truncate even
    // where size_t is 32 bits.
    result.reserve(static_cast<std::size_t>(entry.size));
    const bool ok = m_session->readEntry(entry, [&result](const char* data, std::size_t length) {
        result.append(data, length);
        return true;
    });
    m_error = ok ? std::string() : m_session->errorText();
    // The caller's buffer changes only on success; on failure it keeps its earlier contents and
    // partial bytes are dropped.
    if (ok)
        bytes.swap(result);
    return ok;
}

void BackupReader::copyCheckedFiles()
{
    if (m_session)
        m_session->copyCheckedFiles();
}

bool BackupReader::hasCheckedCopy(const BackupEntry& entry) const
{
    return m_session && m_session->hasCheckedCopy(entry);
}

bool BackupReader::holdsCheckedBytes(const BackupEntry& entry, const std::string& path) const
{
    return m_session && m_session->matchesCheckedCopy(entry, path);
}

const std::string& BackupReader::errorText() const
{
    return m_error;
}

ChatDatabaseState BackupReader::checkChatDatabase(const std::string& bundleId, const std::function<bool()>& keepGoing)
{
    if (!m_session || !m_session->isManifestOpen()) {
        m_error = "The backup is not open.";
        return ChatDatabaseState::Unchecked;
    }
    // The bundle id is found by linear search of the catalog; the first match is checked, with
    // keepGoing wrapped in a ReadStop for the check.
    for (const ChatApp& app : ChatAppCatalog::apps()) {
        if (bundleId != app.bundleId)
            continue;
        m_error.clear();
        const ReadStop stop(keepGoing);
        return ChatDatabaseCheck::check(*m_session, app, m_error, stop);
    }
    m_error = "No chat app has the bundle id " + bundleId + ".";
    return ChatDatabaseState::Unchecked;
}

} // namespace ravel
