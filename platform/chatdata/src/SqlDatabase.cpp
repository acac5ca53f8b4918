/*
 * Wraps an SQLite connection and its prepared statements. SqlStatement prepares once, steps
 * through rows, and sorts a failed step into a plain failure, a full disk, or one of this
 * computer's own. SqlDatabase opens a connection in one of three ways: read-only over a descriptor
 * through HeldFileVfs, over an in-memory image handed to sqlite3_deserialize, or at a path through
 * TemporaryFileVfs. hasTable and columns read the schema through SqlStatement.
 */
#include "SqlDatabase.h"

#include "DiskSpace.h"
#include "HeldFileVfs.h"
#include "TemporaryFileVfs.h"

#include <cstring>

namespace ravel {

SqlStatement::SqlStatement(sqlite3* database, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    // When preparation fails, m_statement stays null, so isValid is false and step returns false
    // at once.
    if (database && sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
        m_statement.reset(statement);
    else
        sqlite3_finalize(statement);
}

bool SqlStatement::step()
{
    if (!m_statement)
        return false;
    const int result = sqlite3_step(m_statement.get());
    if (result == SQLITE_ROW)
        return true;
    // SQLITE_DONE ends the rows without failure; any other code is a failure.
    m_failed = result != SQLITE_DONE;
    sqlite3* database = sqlite3_db_handle(m_statement.get());
    // The mask keeps the primary code, so an extended code such as SQLITE_IOERR_WRITE still counts
    // as SQLITE_IOERR.
    m_diskFull = (result & 0xff) == SQLITE_FULL
        || ((result & 0xff) == SQLITE_IOERR && DiskSpace::isFullError(sqlite3_system_errno(database)));
    // Past the open, SQLite opens files only for itself: its temporary files.
    m_onThisComputer = m_diskFull || (result & 0xff) == SQLITE_NOMEM || (result & 0xff) == SQLITE_CANTOPEN;
    return false;
}

bool SqlStatement::reset()
{
    m_failed = false;
    m_diskFull = false;
    m_onThisComputer = false;
    // sqlite3_reset returns the last step's error again, so a reset after a failed step returns
    // false even though the flags are cleared.
    return m_statement && sqlite3_reset(m_statement.get()) == SQLITE_OK;
}

void SqlStatement::bind(int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so text may go away once bind returns. The
    // explicit length keeps embedded zero bytes.
    sqlite3_bind_text(m_statement.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void SqlStatement::bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(m_statement.get(), index, value);
}

void SqlStatement::bindBlob(int index, const std::string& bytes)
{
    sqlite3_bind_blob(m_statement.get(), index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL;
}

bool SqlStatement::isText(int column) const
{
    return sqlite3_column_type(m_statement.get(), column) == SQLITE_TEXT;
}

int SqlStatement::type(int column) const
{
    return sqlite3_column_type(m_statement.get(), column);
}

std::string SqlStatement::text(int column) const
{
    std::string text;
    readText(column, text);
    return text;
}

void SqlStatement::readText(int column, std::string& text) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
    // A NULL value gives no pointer and clears text. The bytes are counted after the text is
    // fetched, so the count matches the text form.
    if (data)
        text.assign(data, static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), column)));
    else
        text.clear();
}

std::int64_t SqlStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement.get(), column);
}

double SqlStatement::real(int column) const
{
    return sqlite3_column_double(m_statement.get(), column);
}

std::string SqlStatement::blob(int column) const
{
    std::string bytes;
    readBlob(column, bytes);
    return bytes;
}

void SqlStatement::readBlob(int column, std::string& bytes) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement.get(), column));
    // A zero-length blob also comes back as a null pointer, which gives an empty string as well.
    if (data)
        bytes.assign(data, static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), column)));
    else
        bytes.clear();
}

bool SqlDatabase::openHeld(int descriptor)
{
    sqlite3* database = nullptr;
    // SQLITE_OPEN_URI is needed because the name is a URI built from the descriptor; nothing is
    // created and nothing written.
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(HeldFileVfs::uriOf(descriptor).c_str(), &database, flags, HeldFileVfs::name());
    // The handle is kept even after a failed open, so errorText can still report SQLite's message.
    m_database.reset(database);
    return result == SQLITE_OK && withSmallCache();
}

bool SqlDatabase::withSmallCache()
{
    // The system's file cache holds the file already: a page cache of its
    // own (2 MB a database by default) would only hold copies.
    return execute("PRAGMA cache_size = -256");
}

bool SqlDatabase::openBytes(const std::string& bytes)
{
    // At least one byte is asked for, since sqlite3_malloc64 of zero returns null and an empty
    // input would otherwise look like no memory.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size() ? bytes.size() : 1));
    if (!copy)
        return false;
    std::memcpy(copy, bytes.data(), bytes.size());
    return adoptImage(copy, bytes.size());
}

bool SqlDatabase::adoptImage(unsigned char* image, std::uint64_t size)
{
    sqlite3* database = nullptr;
    const int opened = sqlite3_open_v2(":memory:", &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                       TemporaryFileVfs::name());
    m_database.reset(database);
    if (opened != SQLITE_OK) {
        // The image never reached sqlite3_deserialize, so it is freed here to keep adoptImage's
        // promise.
        sqlite3_free(image);
        return false;
    }
    // FREEONCLOSE hands the image to the connection; READONLY refuses writes. Passing size as the
    // buffer size as well leaves no room to grow.
    const unsigned flags = SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY;
    // sqlite3_deserialize frees the image itself when it fails.
    return sqlite3_deserialize(database, "main", image, static_cast<sqlite3_int64>(size),
                               static_cast<sqlite3_int64>(size), flags) == SQLITE_OK;
}

bool SqlDatabase::create(const std::string& path)
{
    sqlite3* database = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // Opened through TemporaryFileVfs, so SQLite's own temporary files for this database go into
    // the program's temporary folder.
    const int result = sqlite3_open_v2(path.c_str(), &database, flags, TemporaryFileVfs::name());
    m_database.reset(database);
    return result == SQLITE_OK;
}

bool SqlDatabase::serialize(std::string& bytes) const
{
    sqlite3_int64 size = 0;
    // Flags of 0 make SQLite allocate a copy, which is freed once it has been copied into bytes.
    unsigned char* data = sqlite3_serialize(m_database.get(), "main", &size, 0);
    if (!data)
        return false;
    bytes.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    sqlite3_free(data);
    return true;
}

bool SqlDatabase::execute(const std::string& sql)
{
    // Returns false without a connection, as well as when any statement in sql fails.
    return m_database && sqlite3_exec(m_database.get(), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqlDatabase::hasTable(const std::string& table) const
{
    SqlStatement query(m_database.get(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, table);
    // Any single row means the table exists; an invalid statement steps to false.
    return query.step();
}

std::set<std::string> SqlDatabase::columns(const std::string& table) const
{
    std::set<std::string> names;
    SqlStatement query(m_database.get(), "SELECT name FROM pragma_table_info(?)");
    query.bind(1, table);
    while (query.step())
        names.insert(query.text(0));
    return names;
}

std::string SqlDatabase::errorText() const
{
    // The handle is null only when no connection could be allocated at all.
    return m_database ? sqlite3_errmsg(m_database.get()) : "out of memory";
}

} // namespace ravel
