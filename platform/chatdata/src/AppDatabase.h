#pragma once

// An app database inside a backup, opened for reading and found sound by
// SQLite's whole consistency check, before the reading or beside it. Its
// stored file is opened once and held by the backup's session, and the
// reading, the check and a restore's copy all read that open file. A plain
// backup's database alone is read where it lies; one with its write-ahead
// log or rollback journal, or any of an encrypted backup, is read from a
// private copy with them, opened so that SQLite recovers it as it will on the
// phone (the journal rolled back, the log's frames written into it): SQLite
// reads them only beside a database of the same name, never beside an
// immutable one, and an encrypted file must be decrypted. The copy, once
// recovered, is held open and read as the stored file is, never by its name.

#include "ArchiveSession.h"
#include "ReadStop.h"
#include "SqlDatabase.h"
#include "WorkCopyFolder.h"

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace ravel {

class AppDomainFiles;

class AppDatabase
{
public:
    // A table a reader cannot do without, with the columns of it that it
    // cannot; every other column it reads may be missing (read as NULL), as
    // a test shows each row is read once, with its date, without it. A name
    // with '*' is an SQL GLOB pattern and its columns are suffixes: Core Data
    // names its many-to-many tables and their columns after entity numbers,
    // which differ between versions.
    struct NeededTable
    {
        std::string name;
        std::vector<std::string> columns;
        // Every version of the app keeps it: a store without it is no store of the app's.
        bool ofEveryVersion = true;
        // For a pattern: the Core Data entity whose number its '*' stands
        // for, as Z_PRIMARYKEY lists it, which tells the model's own table
        // from another relation's of the same suffix.
        std::string entity = std::string();
    };
    using Schema = std::vector<NeededTable>;

    AppDatabase() = default;
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // When SQLite's consistency check runs: before open() answers, or beside
    // the reading, on a connection of its own, its verdict taken by
    // passedCheck(), so that a large database is not read twice in turn.
    enum class Check { First, Beside };

    // False with errorText() when the backup lacks the file (isAbsent()), the
    // file or its log is damaged, the database fails SQLite's consistency
    // check, passes it but lacks a table or column of schema (lacksSchema()),
    // or its copy cannot be made (copyFailed()). The files' stop is asked
    // while it is read.
    bool open(const AppDomainFiles& files, const std::string& relativePath, const Schema& schema,
              Check check = Check::First);
    // Waits for a check run beside the reading: false with errorText() as
    // open() gives it when the database failed it. What was read of a
    // database that fails counts for nothing.
    bool passedCheck();

    // Another connection to the file other reads, found sound already: for
    // reading other chats at the same time. False when it cannot be had.
    // Lives no longer than other, whose copy it may read.
    bool openTwin(const AppDatabase& other);

    // The stop SQLite asks from now on, instead of the one open() was given.
    void askWhileReading(const ReadStop& stop) { m_stop = &stop; }

    sqlite3* handle() const { return m_database.handle(); }
    bool hasTable(const std::string& table) const { return m_database.hasTable(table); }
    // "<alias>.<name>" when the table has the column, else "NULL": app
    // databases differ between versions.
    std::string column(const std::string& alias, const std::string& table, const std::string& name) const;
    // Tables whose names match an SQL GLOB pattern (Core Data names its
    // many-to-many tables after entity numbers, which differ between versions).
    // Only plain names of letters, digits and underscores are given.
    std::vector<std::string> tablesMatching(const std::string& pattern) const;
    // The table matching needed's pattern, its '*' an entity number, with a
    // column ending with each of its suffixes: the table's name, then those
    // columns' in their order. Of several, the one the model names for
    // needed.entity; empty when there is none, or several and the model
    // names none of them: never the first by name.
    std::vector<std::string> tableMatching(const NeededTable& needed) const;
    // A plain column name of table that ends with suffix, "" when there is none.
    std::string columnEndingWith(const std::string& table, const std::string& suffix) const;
    // Whether SQLite can list the table's columns: every table it reads has one.
    bool listsColumns(const std::string& table) const { return !m_database.columns(table).empty(); }
    const std::string& errorText() const { return m_error; }
    // The last open failed because the backup does not hold the file.
    bool isAbsent() const { return m_absent; }
    // The last open found a sound database without a column of its schema,
    // still the app's store (Core Data's tables and every table of the
    // schema there): another version of the app's, not damage. A database
    // that is no store of the app any more is damaged.
    bool lacksSchema() const { return m_lacksSchema; }
    // The last open failed on this computer (a copy could not be made) or was
    // stopped, not because of the backup.
    bool copyFailed() const { return m_copyFailed; }
    // That copy failed because the temporary folder's disk is full.
    bool copyFoundDiskFull() const { return m_copyFoundDiskFull; }

private:
    using ChunkSource = std::function<bool(const ChunkSink& sink)>;

    bool fail(const std::string& text);
    // Writes what source gives into path, asking the stop between pieces.
    bool copyOut(const std::string& name, const ChunkSource& source, const std::string& path);
    bool failCopy(const std::string& name, const std::string& error, bool diskFull = false);
    // The database, held open by session: read where it lies when plain and
    // alone, else read out with its log and journal into the copy folder.
    bool openHeld(ArchiveSession& session, const AppDomainFiles& files, const std::string& relativePath);
    // sources: the database's, then one per companion file (empty when the backup has none).
    bool openCopy(const std::string& name, const std::vector<ChunkSource>& sources);
    // Lets SQLite recover the copy with its journal or log, into the copy's file alone.
    bool recover(const std::string& name, const std::string& copy);
    // Holds the recovered copy open and reads it as a held file.
    bool holdCopy(const std::string& name, const std::string& copy);
    // SQLite's consistency check over database, and what its outcome makes of this one.
    struct CheckVerdict
    {
        std::string result;
        bool diskFull = false;
        bool onThisComputer = false;
    };
    // Opens database over the file this one reads.
    bool connect(SqlDatabase& database) const;
    CheckVerdict runCheck(const SqlDatabase& database) const;
    CheckVerdict checkOwnConnection();
    bool judge(const CheckVerdict& verdict);
    bool checkSchema(const std::string& name, const Schema& schema);
    // needed's pattern with its '*' the number Z_PRIMARYKEY gives its
    // entity; "" when the database does not say.
    std::string modelTableOf(const NeededTable& needed) const;
    static int askStop(void* database);

    // Declared before the connection: removed after it is closed.
    WorkCopyFolder m_copyFolder;
    SqlDatabase m_database;
    const ReadStop* m_stop = &ReadStop::never();
    // The file every connection reads: the session's held descriptor, or
    // that of this program's own copy, recovered, which this one holds.
    int m_held = -1;
    int m_copyHeld = -1;
    std::string m_name;
    std::future<CheckVerdict> m_check;
    bool m_checkPassed = true;
    std::atomic<bool> m_abandoned{false};
    std::string m_error;
    bool m_absent = false;
    bool m_lacksSchema = false;
    bool m_copyFailed = false;
    bool m_copyFoundDiskFull = false;
};

} // namespace ravel
