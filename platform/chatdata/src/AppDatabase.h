#pragma once

// An app database inside a backup, opened for reading. When the backup also
// holds the database's write-ahead log, both are copied to a private temporary
// folder first: SQLite reads the log only beside a database of the same name.

#include "SqlDatabase.h"

#include <functional>
#include <string>
#include <vector>

namespace ravel {

class AppDomainFiles;
class ArchiveSession;
struct BackupEntry;

class AppDatabase
{
public:
    AppDatabase() = default;
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // False with errorText() when the backup lacks the file, or it is damaged
    // or has no table requiredTable.
    bool open(const AppDomainFiles& files, const std::string& relativePath, const std::string& requiredTable);
    // The same for a database read out of the session (decrypted when it is
    // encrypted) with its log when log is given: false when either is shorter
    // than recorded or unreadable too. keepGoing is asked between pieces.
    bool openExtracted(ArchiveSession& session, const BackupEntry& database, const BackupEntry* log,
                       const std::string& requiredTable, const std::function<bool()>& keepGoing);

    sqlite3* handle() const { return m_database.handle(); }
    bool hasTable(const std::string& table) const { return m_database.hasTable(table); }
    // "<alias>.<name>" when the table has the column, else "NULL": app
    // databases differ between versions.
    std::string column(const std::string& alias, const std::string& table, const std::string& name) const;
    // Tables whose names match an SQL GLOB pattern (Core Data names its
    // many-to-many tables after entity numbers, which differ between versions).
    // Only plain names of letters, digits and underscores are given.
    std::vector<std::string> tablesMatching(const std::string& pattern) const;
    // A plain column name of table that ends with suffix, "" when there is none.
    std::string columnEndingWith(const std::string& table, const std::string& suffix) const;
    const std::string& errorText() const { return m_error; }
    // The last open failed on this computer (a temporary copy could not be
    // made), not because of the backup.
    bool copyFailed() const { return m_copyFailed; }
    // That copy failed because the temporary folder's disk is full.
    bool copyFoundDiskFull() const { return m_copyFoundDiskFull; }

private:
    bool fail(const std::string& text);
    // A private temporary folder for copies, removed with this object.
    bool makeCopyFolder(const std::string& name);
    bool failCopy(const std::string& name, const std::string& error, bool diskFull = false);

    SqlDatabase m_database;
    std::string m_copyFolder;
    std::string m_error;
    bool m_copyFailed = false;
    bool m_copyFoundDiskFull = false;
};

} // namespace ravel
