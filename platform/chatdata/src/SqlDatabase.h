#pragma once

// A small owner of an SQLite connection and its statements. Databases from
// backups are opened read-only and immutable over a descriptor held open, so
// nothing is ever written beside them (no journal, no lock files); SQLite's own temporary files go
// into the program's temporary folder (TemporaryFileVfs).

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace ravel {

class SqlStatement
{
public:
    SqlStatement(sqlite3* database, const std::string& sql);
    bool isValid() const { return m_statement != nullptr; }
    // True while a row is there; check failed() after the last row.
    bool step();
    bool failed() const { return m_failed; }
    // The failure was a full disk under SQLite's own temporary files or a copy it wrote to.
    bool foundDiskFull() const { return m_diskFull; }
    // The failure was this computer's, whatever the database holds: no room,
    // no memory, or no temporary file could be made.
    bool failedOnThisComputer() const { return m_onThisComputer; }
    bool reset();
    void bind(int index, const std::string& text);
    void bind(int index, std::int64_t value);
    void bindBlob(int index, const std::string& bytes);

    bool isNull(int column) const;
    // Whether the value is text (SQLite keeps what a column of no numeric affinity is given).
    bool isText(int column) const;
    // The value's storage class: SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or SQLITE_BLOB.
    int type(int column) const;
    std::string text(int column) const;
    // The same into text, whose memory is used again: for readers of many rows.
    void readText(int column, std::string& text) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string blob(int column) const;
    // The same into bytes, whose memory is used again.
    void readBlob(int column, std::string& bytes) const;

private:
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> m_statement{nullptr, &sqlite3_finalize};
    bool m_failed = false;
    bool m_diskFull = false;
    bool m_onThisComputer = false;
};

class SqlDatabase
{
public:
    // Read-only and immutable, over a regular file the caller holds open
    // (HeldFileVfs): the connection reads that open file and never opens a name.
    bool openHeld(int descriptor);
    // A copy of the database held in memory (for decrypted bytes that never touch the disk).
    bool openBytes(const std::string& bytes);
    // The same over an image made with sqlite3_malloc64, which the database
    // takes over (and frees) whatever the result.
    bool adoptImage(unsigned char* image, std::uint64_t size);
    // Opens, or creates, the database at path for reading and writing: a
    // private copy that SQLite may recover (a journal rolled back, a log read).
    bool create(const std::string& path);
    // The whole database as the bytes of a database file.
    bool serialize(std::string& bytes) const;
    void close() { m_database.reset(); }

    sqlite3* handle() const { return m_database.get(); }
    bool execute(const std::string& sql);
    bool hasTable(const std::string& table) const;
    std::set<std::string> columns(const std::string& table) const;
    std::string errorText() const;
    // Gives back the pages SQLite keeps of what was read, until read again.
    void releaseCache() const { sqlite3_db_release_memory(m_database.get()); }

private:
    bool withSmallCache();

    std::unique_ptr<sqlite3, int (*)(sqlite3*)> m_database{nullptr, &sqlite3_close_v2};
};

} // namespace ravel
