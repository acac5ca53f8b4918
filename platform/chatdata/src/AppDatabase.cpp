#include "AppDatabase.h"

#include "AppDomainFiles.h"
#include "ArchiveSession.h"
#include "AtomicFile.h"
#include "BackupPaths.h"
#include "DiskSpace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace ravel {

namespace {

bool isPlainName(const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

} // namespace

AppDatabase::~AppDatabase()
{
    m_database.close();
    if (!m_copyFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_copyFolder, ignored);
    }
}

bool AppDatabase::fail(const std::string& text)
{
    m_error = text;
    return false;
}

bool AppDatabase::open(const AppDomainFiles& files, const std::string& relativePath, const std::string& requiredTable)
{
    const std::string name = BackupPaths::fileNameOf(relativePath);
    const std::string database = files.storagePathOf(relativePath);
    if (database.empty())
        return fail(name + " is not in the backup.");
    const std::string log = files.storagePathOf(relativePath + "-wal");
    if (log.empty())
        return (m_database.openReadOnly(database) && m_database.hasTable(requiredTable))
            || fail(name + " of the backup is damaged.");

    if (!makeCopyFolder(name))
        return false;
    const std::string copy = m_copyFolder + "/" + name;
    std::error_code code;
    std::filesystem::copy_file(database, copy, code);
    if (!code)
        std::filesystem::copy_file(log, copy + "-wal", code);
    if (code)
        return failCopy(name, code.message() + ".", DiskSpace::isFullError(code.value()));
    return (m_database.create(copy) && m_database.hasTable(requiredTable)) || fail(name + " of the backup is damaged.");
}

bool AppDatabase::makeCopyFolder(const std::string& name)
{
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/ravel-chat-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return failCopy(name, std::string("no temporary folder: ") + std::strerror(errno) + ".",
                        DiskSpace::isFullError(errno));
    m_copyFolder = pattern;
    return true;
}

bool AppDatabase::openExtracted(ArchiveSession& session, const BackupEntry& database, const BackupEntry* log,
                                const std::string& requiredTable, const std::function<bool()>& keepGoing)
{
    const std::string name = BackupPaths::fileNameOf(database.relativePath);
    if (!makeCopyFolder(name))
        return false;
    const std::string copy = m_copyFolder + "/" + name;
    // A write that fails is this computer's fault, a read that fails the backup's.
    const auto copyOut = [&](const BackupEntry& entry, const std::string& path) {
        AtomicFile target;
        if (!target.open(path))
            return failCopy(name, target.errorText(), target.foundDiskFull());
        bool stopped = false;
        const bool read = session.readEntry(entry, [&](const char* data, std::size_t length) {
            stopped = !keepGoing();
            return !stopped && target.write(data, length);
        });
        if (stopped)
            return failCopy(name, "the copy was stopped.");
        if (!read)
            return target.errorText().empty() ? fail(name + " of the backup is damaged: " + session.errorText())
                                              : failCopy(name, target.errorText(), target.foundDiskFull());
        return target.commit() || failCopy(name, target.errorText(), target.foundDiskFull());
    };
    if (!copyOut(database, copy) || (log && !copyOut(*log, copy + "-wal")))
        return false;
    return (m_database.create(copy) && m_database.hasTable(requiredTable)) || fail(name + " of the backup is damaged.");
}

bool AppDatabase::failCopy(const std::string& name, const std::string& error, bool diskFull)
{
    m_copyFailed = true;
    m_copyFoundDiskFull = diskFull;
    return fail("Cannot copy " + name + ": " + error);
}

std::string AppDatabase::column(const std::string& alias, const std::string& table, const std::string& name) const
{
    return m_database.columns(table).count(name) ? alias + "." + name : std::string("NULL");
}

std::vector<std::string> AppDatabase::tablesMatching(const std::string& pattern) const
{
    std::vector<std::string> names;
    SqlStatement query(m_database.handle(),
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB ? ORDER BY name");
    query.bind(1, pattern);
    while (query.step()) {
        const std::string name = query.text(0);
        if (isPlainName(name))
            names.push_back(name);
    }
    return names;
}

std::string AppDatabase::columnEndingWith(const std::string& table, const std::string& suffix) const
{
    for (const std::string& name : m_database.columns(table)) {
        if (isPlainName(name) && name.size() > suffix.size()
            && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return name;
    }
    return std::string();
}

} // namespace ravel
