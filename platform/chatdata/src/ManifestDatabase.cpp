/*
 * Wraps a backup's Manifest.db in two modes. For reading, it is opened from a file, from bytes or
 * from an adopted image, and each way is checked for the Files columns. For writing, createAt
 * makes the tables, opens a transaction and prepares one insert, insert adds rows, and closeFile
 * or serialize builds the indexes and commits. Failures keep their text in m_error, and write
 * failures also record whether the disk was full. The readers visit rows through visitRows, which
 * refills one ManifestRow per row and stops once the visitor returns false.
 */
#include "ManifestDatabase.h"

#include "DiskSpace.h"
#include "RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ravel {

namespace {
const char kDamaged[] = "Manifest.db of the backup is damaged or not a backup manifest.";
}

bool ManifestDatabase::fail(const std::string& text)
{
    m_error = text;
    return false;
}

// Once set, m_diskFull stays set through later failures.
bool ManifestDatabase::failWriting(const std::string& reason, bool diskFull)
{
    m_diskFull = m_diskFull || diskFull;
    return fail("Manifest.db cannot be written: " + reason);
}

// SQLite reports a disk without room as SQLITE_FULL.
bool ManifestDatabase::failWriting()
{
    sqlite3* handle = m_database.handle();
    // A null handle counts as a disk with room.
    return failWriting(m_database.errorText(), handle && sqlite3_errcode(handle) == SQLITE_FULL);
}

// Only the five columns of Files are required; Properties is not checked.
bool ManifestDatabase::checkSchema()
{
    const auto columns = m_database.columns("Files");
    for (const char* needed : {"fileID", "domain", "relativePath", "flags", "file"}) {
        if (!columns.count(needed))
            return fail(kDamaged);
    }
    return true;
}

bool ManifestDatabase::openFile(const std::string& path)
{
    // Opened once, never through a link nor blocking on a FIFO; SQLite reads that open file.
    const int fd = RegularFile::open(path, RegularFile::Reads::Blocking);
    const bool opened = fd >= 0 && m_database.openHeld(fd);
    // Closed whether or not openHeld succeeded.
    if (fd >= 0)
        ::close(fd);
    if (!opened)
        return fail("Manifest.db of the backup cannot be opened.");
    return checkSchema();
}

bool ManifestDatabase::openBytes(const std::string& bytes)
{
    if (!m_database.openBytes(bytes))
        return fail(kDamaged);
    return checkSchema();
}

bool ManifestDatabase::adoptImage(unsigned char* image, std::uint64_t size)
{
    if (!m_database.adoptImage(image, size))
        return fail(kDamaged);
    return checkSchema();
}

bool ManifestDatabase::create()
{
    return createAt(":memory:");
}

bool ManifestDatabase::createFile(const std::string& path)
{
    // SQLite would make the file with the umask's mode: it is made private first.
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int openError = errno;
        return failWriting(std::strerror(openError), DiskSpace::isFullError(openError));
    }
    ::close(fd);
    return createAt(path);
}

// The indexes are built once all rows are in: far quicker than row by row.
bool ManifestDatabase::endWriting()
{
    // Freeing the insert statement before COMMIT ends writing, and insert returns false from then
    // on.
    m_insert.reset();
    return m_database.execute("CREATE INDEX FilesDomainIdx ON Files(domain);"
                              "CREATE INDEX FilesRelativePathIdx ON Files(relativePath);"
                              "CREATE INDEX FilesFlagsIdx ON Files(flags);"
                              "COMMIT;");
}

bool ManifestDatabase::closeFile()
{
    if (!endWriting())
        return failWriting();
    m_database.close();
    return true;
}

bool ManifestDatabase::createAt(const std::string& path)
{
    // A file being written is no database anyone reads until it is renamed: no journal.
    const bool onDisk = path != ":memory:";
    // Journal and sync are turned off only for a file. BEGIN leaves a single transaction open for
    // every insert until endWriting commits it.
    if (!m_database.create(path)
        || (onDisk && !m_database.execute("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"))
        || !m_database.execute(
                               "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT,"
                               " flags INTEGER, file BLOB);"
                               "CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);"
                               "BEGIN;"))
        return failWriting();
    m_insert = std::make_unique<SqlStatement>(
        m_database.handle(), "INSERT INTO Files (fileID, domain, relativePath, flags, file) VALUES (?, ?, ?, ?, ?)");
    return m_insert->isValid() || failWriting();
}

bool ManifestDatabase::insert(const ManifestRow& row)
{
    if (!m_insert)
        return false;
    // Resetting lets the one prepared statement run again for each row.
    m_insert->reset();
    m_insert->bind(1, row.fileId);
    m_insert->bind(2, row.domain);
    m_insert->bind(3, row.relativePath);
    m_insert->bind(4, static_cast<std::int64_t>(row.flags));
    m_insert->bindBlob(5, row.file);
    m_insert->step();
    return !m_insert->failed() || failWriting();
}

bool ManifestDatabase::serialize(std::string& bytes)
{
    if (!endWriting() || !m_database.serialize(bytes))
        return failWriting();
    m_database.close();
    return true;
}

bool ManifestDatabase::forEach(const std::string& domain,
                               const std::function<bool(const ManifestRow&)>& visit) const
{
    return visitDomain("SELECT fileID, domain, relativePath, flags, file FROM Files", domain, visit);
}

bool ManifestDatabase::forEachWithoutMetadata(const std::string& domain,
                                              const std::function<bool(const ManifestRow&)>& visit) const
{
    return visitDomain("SELECT fileID, domain, relativePath, flags, NULL FROM Files", domain, visit);
}

bool ManifestDatabase::visitDomain(const std::string& columns, const std::string& domain,
                                   const std::function<bool(const ManifestRow&)>& visit) const
{
    // An empty domain visits the rows of every domain.
    SqlStatement query(m_database.handle(), domain.empty() ? columns : columns + " WHERE domain = ?");
    if (!query.isValid())
        return false;
    if (!domain.empty())
        query.bind(1, domain);
    return visitRows(query, visit);
}

bool ManifestDatabase::forEachFileMatching(const std::string& domain, const std::string& pattern,
                                           const std::function<bool(const ManifestRow&)>& visit) const
{
    // Nearly every row is a file: "+flags" keeps SQLite off the flags index,
    // which would visit the rows (and metadata) of every domain.
    SqlStatement query(m_database.handle(),
                       "SELECT fileID, domain, relativePath, flags, NULL FROM Files WHERE domain = ? AND +flags = 1"
                       " AND relativePath GLOB ? ORDER BY relativePath");
    if (!query.isValid())
        return false;
    query.bind(1, domain);
    query.bind(2, pattern);
    return visitRows(query, visit);
}

// A visitor returning false stops the walk, and that counts as success; a failed step gives false.
bool ManifestDatabase::visitRows(SqlStatement& query, const std::function<bool(const ManifestRow&)>& visit)
{
    ManifestRow row;
    while (query.step()) {
        row.fileId = query.text(0);
        row.domain = query.text(1);
        row.relativePath = query.text(2);
        row.flags = static_cast<int>(query.integer(3));
        row.file = query.blob(4);
        if (!visit(row))
            return true;
    }
    return !query.failed();
}

bool ManifestDatabase::find(const std::string& fileId, ManifestRow& row) const
{
    SqlStatement query(m_database.handle(),
                       "SELECT fileID, domain, relativePath, flags, file FROM Files WHERE fileID = ?");
    query.bind(1, fileId);
    bool found = false;
    // Keeps only the first match; no row gives false.
    visitRows(query, [&](const ManifestRow& match) {
        row = match;
        found = true;
        return false;
    });
    return found;
}

int ManifestDatabase::rowsAt(const std::string& domain, const std::string& relativePath) const
{
    SqlStatement query(m_database.handle(), "SELECT count(*) FROM Files WHERE domain = ? AND relativePath = ?");
    if (!query.isValid())
        return -1;
    query.bind(1, domain);
    query.bind(2, relativePath);
    // -1 when the query cannot be prepared or gives no row.
    return query.step() ? static_cast<int>(query.integer(0)) : -1;
}

bool ManifestDatabase::domains(std::vector<std::string>& names) const
{
    names.clear();
    SqlStatement query(m_database.handle(), "SELECT DISTINCT domain FROM Files ORDER BY domain");
    while (query.step())
        names.push_back(query.text(0));
    // An invalid statement gives false; after a failed step, names keeps what was read before it.
    return query.isValid() && !query.failed();
}

} // namespace ravel
