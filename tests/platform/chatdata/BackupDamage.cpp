/*
 * Damages SQLite chat databases and backup folders in set ways, so that tests can check how
 * readers cope with broken input. Schema and row changes go through the sqlite3 API. Page-level
 * damage edits raw file bytes at offsets found by readLayout and the b-tree walkers. Backup-level
 * helpers find a file's stored copy through ravel::BackupReader and Manifest.db, then scramble,
 * cut, remove, grow or list it twice. Every entry point returns false when a step fails. Most
 * helpers open and close their own connection, so each change is on disk before the next step
 * reads the file's bytes.
 */
#include "BackupDamage.h"

#include "ravel_backup_archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <functional>
#include <sqlite3.h>

namespace {

// Prefixes every table name with OTHER_, so a reader that looks tables up by name finds none,
// while the file stays a valid database.
bool renameEveryTable(const QString& path)
{
    sqlite3* database = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK;
    QStringList tables;
    sqlite3_stmt* query = nullptr;
    if (ok && sqlite3_prepare_v2(database, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &query, nullptr)
            == SQLITE_OK) {
        while (sqlite3_step(query) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    }
    sqlite3_finalize(query);
    // Fails when the file lists no table at all, as well as on any SQL error. The legacy rename
    // setting renames just the table, without rewriting its name elsewhere in the schema.
    ok = ok && !tables.isEmpty()
        && sqlite3_exec(database, "PRAGMA legacy_alter_table = ON", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const QString& table : tables) {
        const QByteArray sql = QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"OTHER_%1\"").arg(table).toUtf8();
        ok = ok && sqlite3_exec(database, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(database);
    return ok;
}

// Where a b-tree begins in the file: page size in bytes and the 1-based page number of its root.
// Both stay zero until readLayout fills them.
struct TableLayout
{
    int pageSize = 0;
    qint64 rootPage = 0;
};

// Where the b-tree of a table (or, with type "index", an index) starts.
bool readLayout(const QString& path, const QString& table, TableLayout& layout, const char* type = "table")
{
    sqlite3* database = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* query = nullptr;
    const QByteArray sql = "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE type = '"
        + QByteArray(type) + "' AND name = '" + table.toUtf8() + "'";
    ok = ok && sqlite3_prepare_v2(database, sql.constData(), -1, &query, nullptr) == SQLITE_OK
        && sqlite3_step(query) == SQLITE_ROW;
    if (ok) {
        layout.rootPage = sqlite3_column_int64(query, 0);
        layout.pageSize = sqlite3_column_int(query, 1);
    }
    sqlite3_finalize(query);
    sqlite3_close(database);
    // A root of 0 (virtual tables) or 1 (the page holding the file header and schema) is refused,
    // so callers never overwrite the schema page.
    return ok && layout.rootPage > 1 && layout.pageSize > 0;
}

// Reads four bytes at at as a big-endian unsigned number, e.g. 00 00 10 00 gives 4096. The caller
// must keep at + 4 within bytes. Callers shift right by 16 to read a two-byte field.
quint32 bigEndian(const QByteArray& bytes, qint64 at)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint32(data[0]) << 24 | quint32(data[1]) << 16 | quint32(data[2]) << 8 | data[3];
}

// Walks down a b-tree from its root to a leaf (a page of type leaf), taking at
// each interior page (of type interior) the child that childOf, given the
// page's offset in the file, names; 0 when the walk finds no such pages.
qint64 leafOf(const QByteArray& file, const TableLayout& layout, uchar interior, uchar leaf,
              const std::function<qint64(qint64)>& childOf)
{
    qint64 page = layout.rootPage;
    // Depth is capped at 16, so child pointers that loop in a damaged file cannot make the walk
    // run forever.
    for (int depth = 0; depth < 16 && page > 0; ++depth) {
        // Page n starts at (n - 1) * pageSize. For example, page 3 with 4096-byte pages starts at
        // 8192.
        const qint64 start = (page - 1) * layout.pageSize;
        // A page that runs past the end of the file ends the walk with 0.
        if (start + layout.pageSize > file.size())
            return 0;
        // A b-tree page's first byte is its type. Page 1 is never walked, because readLayout
        // refuses it, so no file header comes first.
        const uchar type = uchar(file.at(int(start)));
        if (type == leaf)
            return page;
        if (type != interior)
            return 0;
        page = childOf(start);
    }
    return 0;
}

// The table's leaf reached through the middle child of each interior page:
// it holds rows from the middle of the table.
qint64 middleLeafOf(const QByteArray& file, const TableLayout& layout)
{
    const qint64 page = leafOf(file, layout, 0x05, 0x0d, [&](qint64 start) -> qint64 {
        // Bytes 3-4 of an interior page header hold its cell count. The cell pointer array starts
        // after the 12-byte interior header.
        const int cells = int(bigEndian(file, start + 3) >> 16);
        if (cells == 0)
            return 0;
        // Takes the middle cell: with 7 cells, cells / 2 is 3, so the pointer sits at start + 18.
        // That cell's first four bytes name its left child page.
        const int pointer = int(bigEndian(file, start + 12 + 2 * (cells / 2)) >> 16);
        return bigEndian(file, start + pointer);
    });
    // A table whose root is already a leaf has no separate middle leaf, so it gives 0 and
    // spoilDatabase then refuses to write.
    return page == layout.rootPage ? 0 : page;
}

// Makes a table of 200 rows, each a 200-digit zero-padded number (row 7 is 197 zeros and then 7).
// That is about 40 KB, enough to span several pages.
bool addSpareTable(const QString& path, const QString& table)
{
    sqlite3* database = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK;
    const QByteArray sql = "CREATE TABLE " + table.toUtf8()
        + " (ZTEXT TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) INSERT INTO "
        + table.toUtf8() + " SELECT printf('%0200d', i) FROM n;";
    ok = ok && sqlite3_exec(database, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(database);
    return ok;
}

bool dropOtherTables(const QString& path, const QString& keep)
{
    sqlite3* database = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK;
    QStringList tables;
    sqlite3_stmt* query = nullptr;
    // Internal sqlite_ tables are left out, because they cannot be dropped.
    if (ok && sqlite3_prepare_v2(database, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                           "'sqlite_%'", -1, &query, nullptr) == SQLITE_OK) {
        while (sqlite3_step(query) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    }
    sqlite3_finalize(query);
    // Fails when keep is absent or is the only table, since then nothing would be dropped.
    ok = ok && tables.contains(keep) && tables.size() > 1;
    for (const QString& table : tables) {
        if (table == keep)
            continue;
        const QByteArray sql = QStringLiteral("DROP TABLE \"%1\"").arg(table).toUtf8();
        ok = ok && sqlite3_exec(database, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(database);
    return ok;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Creates missing parent folders first. Opening WriteOnly truncates any existing file, so the
    // result holds exactly bytes.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // Gives an empty array when the file cannot be opened, so callers cannot tell an empty file
    // from an unreadable one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An index's leaf reached through the right-most child of each interior page: its newest keys.
qint64 lastLeafOf(const QByteArray& file, const TableLayout& layout)
{
    // An interior index page keeps its right-most child's page number at header bytes 8-11.
    // Following it at each level reaches the leaf with the largest keys.
    return leafOf(file, layout, 0x02, 0x0a, [&](qint64 start) -> qint64 { return bigEndian(file, start + 8); });
}

bool execute(sqlite3* database, const QByteArray& sql)
{
    // Runs every statement in sql, separated by semicolons, and stops at the first error.
    return sqlite3_exec(database, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString textOf(sqlite3* database, const QByteArray& sql)
{
    sqlite3_stmt* query = nullptr;
    QString text;
    // Gives the first column of the first row as text. No row, a NULL value or an SQL error all
    // give an empty string.
    if (sqlite3_prepare_v2(database, sql.constData(), -1, &query, nullptr) == SQLITE_OK
        && sqlite3_step(query) == SQLITE_ROW)
        text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    sqlite3_finalize(query);
    return text;
}

// The table's first index, the one the readers walk messages through.
QString firstIndexOf(sqlite3* database, const QString& table)
{
    // Automatic indexes for UNIQUE or PRIMARY KEY have a null sql and are skipped. Ordering by
    // rowid picks the earliest index declared.
    return textOf(database, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name = '"
                      + table.toUtf8() + "' ORDER BY rowid LIMIT 1");
}

// Copies of the table's last row under new keys, count of them.
QByteArray addRowsLike(const QString& table, int count)
{
    const QByteArray name = table.toUtf8();
    // Starts from the row with the largest Z_PK, so the table needs a Z_PK column. On an empty
    // table the copy is empty and nothing is inserted.
    QByteArray sql = "CREATE TEMP TABLE spare AS SELECT * FROM " + name + " WHERE Z_PK = (SELECT MAX(Z_PK) FROM " + name
        + ");";
    for (int i = 0; i < count; ++i)
        sql += " UPDATE spare SET Z_PK = Z_PK + 1; INSERT INTO " + name + " SELECT * FROM spare;";
    // The temporary table is dropped, so the same connection can run the script again.
    return sql + " DROP TABLE spare;";
}

// Runs change on the table while SQLite takes its first index for an empty
// partial one, so that the index keeps what it held, then gives the index
// its definition back: as a torn write or a broken update would leave it.
bool changeBehindFirstIndex(const QString& path, const QString& table, const std::function<QByteArray(const QString&)>& change)
{
    sqlite3* database = nullptr;
    const QByteArray file = QFile::encodeName(path);
    bool ok = sqlite3_open(file.constData(), &database) == SQLITE_OK;
    const QString index = ok ? firstIndexOf(database, table) : QString();
    const QByteArray where = "WHERE type = 'index' AND name = '" + index.toUtf8() + "'";
    const QString definition = textOf(database, "SELECT sql FROM sqlite_master " + where);
    ok = ok && !definition.isEmpty()
        && execute(database, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = sql || ' WHERE 0' " + where);
    // Reopening makes the next connection parse the edited schema; the first connection still
    // holds the old one.
    sqlite3_close(database);
    database = nullptr;
    ok = ok && sqlite3_open(file.constData(), &database) == SQLITE_OK
        && execute(database, change(textOf(database, "SELECT name FROM pragma_index_info('" + index.toUtf8() + "')")))
        && execute(database, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = '"
                                 + definition.toUtf8().replace("'", "''") + "' " + where);
    sqlite3_close(database);
    return ok;
}

// The first index's last leaf, kept before three messages are added and put back after.
bool staleLastIndexLeaf(const QString& path, const QString& table)
{
    sqlite3* database = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK;
    const QString index = ok ? firstIndexOf(database, table) : QString();
    sqlite3_close(database);
    TableLayout layout;
    QFile file(path);
    // The layout is that of the table's first index, not of the table itself.
    if (!ok || !readLayout(path, index, layout, "index") || !file.open(QIODevice::ReadOnly))
        return false;
    // The whole file is kept before the change, so the old image of the leaf can be written back
    // later.
    const QByteArray before = file.readAll();
    file.close();
    const qint64 leaf = lastLeafOf(before, layout);
    // A leaf of 0 (no leaf found) or 1 stops the change before any rows are added.
    ok = leaf > 1 && sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK
        && execute(database, addRowsLike(table, 3));
    sqlite3_close(database);
    // Writes the old leaf page back at its offset after the three rows are in. The index's last
    // leaf then shows its state from before, while the table holds the new rows.
    return ok && file.open(QIODevice::ReadWrite) && file.seek((leaf - 1) * layout.pageSize)
        && file.write(before.mid(int((leaf - 1) * layout.pageSize), layout.pageSize)) == layout.pageSize;
}

QByteArray bigEndianBytes(quint32 value)
{
    // Four bytes in big-endian order, e.g. 4096 gives 00 00 10 00.
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A rollback journal beside the database at path that takes it back to
// before: every page that differs, as SQLite writes one mid-transaction.
bool writeJournal(const QString& path, const QByteArray& before)
{
    QFile file(path);
    if (before.size() < 100 || !file.open(QIODevice::ReadOnly))
        return false;
    // The page size sits at bytes 16-17 of the database's header; 1 stands for 65536.
    const int stored = int(bigEndian(before, 16) >> 16);
    const int pageSize = stored == 1 ? 65536 : stored;
    // 512 is the smallest page size SQLite allows, so a smaller value marks a header this code
    // cannot use.
    if (pageSize < 512)
        return false;
    // after is the database as it is now. Each page is compared with its copy in before.
    const QByteArray after = file.readAll();
    const quint32 nonce = 0x5eed1234;
    constexpr int kSector = 512;
    QByteArray records;
    quint32 pages = 0;
    // A trailing part of before shorter than a page is not compared.
    for (int at = 0; at + pageSize <= before.size(); at += pageSize) {
        const QByteArray page = before.mid(at, pageSize);
        if (after.mid(at, pageSize) == page)
            continue;
        quint32 checksum = nonce;
        // The checksum adds the nonce and every 200th byte, counting down from pageSize - 200
        // while above 0. For 4096-byte pages that is bytes 3896, 3696 and so on, down to 96.
        for (int i = pageSize - 200; i > 0; i -= 200)
            checksum += uchar(page.at(i));
        // One record per changed page: the 1-based page number (offset 8192 with 4096-byte pages
        // is page 3), the page's old content, then its checksum.
        records += bigEndianBytes(quint32(at / pageSize + 1)) + page + bigEndianBytes(checksum);
        ++pages;
    }
    // Header fields in order: a fixed leading value, the record count, the nonce, the database's
    // page count before the change, the sector size and the page size.
    QByteArray header = QByteArray::fromHex("d9d505f920a163d7") + bigEndianBytes(pages) + bigEndianBytes(nonce)
        + bigEndianBytes(quint32(before.size() / pageSize)) + bigEndianBytes(kSector) + bigEndianBytes(quint32(pageSize));
    // The header is padded to one 512-byte sector, so the records start on a sector boundary.
    header.append(QByteArray(kSector - header.size(), '\0'));
    // Writes no journal when no page differs, and returns false.
    return pages > 0 && writeBytes(path + QStringLiteral("-journal"), header + records);
}

// Gives the log's header other salts, its checksum made anew: the header
// stays sound and no frame is its own any more.
bool resaltLog(const QString& database)
{
    const QString path = database + QStringLiteral("-wal");
    QByteArray log = readBytes(path);
    // A log header is 32 bytes, so a shorter -wal file is refused.
    if (log.size() < 32)
        return false;
    // Bytes 16-19 of the header are the first salt. Flipping bits of its first byte changes the
    // salt, so frames that carry the old salts no longer match.
    log[16] = char(log.at(16) ^ 0x5a);
    // Bit 0 of the header's first word says whether checksum words are read big- or little-endian.
    const bool bigEndianWords = (bigEndian(log, 0) & 1u) != 0;
    const auto word = [&](int at) {
        return bigEndianWords ? bigEndian(log, at) : qFromLittleEndian<quint32>(log.constData() + at);
    };
    quint32 first = 0;
    quint32 second = 0;
    // Checksums the first 24 header bytes as three pairs of 32-bit words. Each sum feeds the next
    // and wraps modulo 2^32 as quint32 arithmetic does.
    for (int at = 0; at < 24; at += 8) {
        first += word(at) + second;
        second += word(at + 4) + first;
    }
    // The two sums are stored big-endian at bytes 24-31, so the header alone still checks as
    // sound.
    log.replace(24, 8, bigEndianBytes(first) + bigEndianBytes(second));
    return writeBytes(path, log);
}

// A -wal SQLite wrote adding rows to table, one commit each, whose header was
// then restarted (other salts) as SQLite restarts a log, before the first
// frame of the new generation was written. checkpointed: the database holds
// every frame, as SQLite leaves it before a restart; else it lacks them all.
bool addRestartedLog(const QString& database, const QString& table, int rows, bool checkpointed)
{
    // SQLite runs on a temporary copy, so the file at database is only replaced once both files
    // are written.
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("db"));
    if (!QFile::copy(database, copy))
        return false;
    sqlite3* handle = nullptr;
    // Turning off auto-checkpoint keeps every new frame in the -wal instead of letting SQLite copy
    // it back into the database.
    bool ok = sqlite3_open(QFile::encodeName(copy).constData(), &handle) == SQLITE_OK
        && execute(handle, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;")
        && execute(handle, addRowsLike(table, rows))
        && (!checkpointed || execute(handle, "PRAGMA wal_checkpoint(FULL)"));
    // Both files are read while the handle is still open. SQLite checkpoints and deletes the -wal
    // when its last connection closes. A log of 32 bytes or less would hold no frame.
    const QByteArray log = readBytes(copy + QStringLiteral("-wal"));
    ok = ok && log.size() > 32 && writeBytes(database + QStringLiteral("-wal"), log)
        && writeBytes(database, readBytes(copy));
    sqlite3_close(handle);
    return ok && resaltLog(database);
}

// The database of a second account beside the first, in a folder named to sort
// after it: LINE ".../P_<account>/Messages/Line.sqlite", Kik ".../<account>/kik.sqlite".
QString secondAccountPath(const QString& database)
{
    // Example: .../P_x/Messages/Line.sqlite becomes .../P_xzz/Messages/Line.sqlite, and
    // .../acct/kik.sqlite becomes .../acctzz/kik.sqlite.
    const QFileInfo file(database);
    const bool line = file.fileName() == QLatin1String("Line.sqlite");
    QDir account = file.dir();
    // For Line.sqlite the account folder is one level above the file's own folder.
    if (line)
        account.cdUp();
    return account.absolutePath() + QStringLiteral("zz") + (line ? QStringLiteral("/Messages/") : QStringLiteral("/"))
        + file.fileName();
}

// Gives the database a write-ahead log that holds a change the database file
// does not: both are copied while the writer still holds them open.
bool addSoundLog(const QString& database)
{
    // Uses the same copy-while-open steps as addRestartedLog, so the -wal taken is the one SQLite
    // wrote before closing.
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("db"));
    if (!QFile::copy(database, copy))
        return false;
    sqlite3* handle = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(copy).constData(), &handle) == SQLITE_OK;
    // The change lives only in the log: a new ZNOTE table with one row, which the database file
    // alone does not have.
    const char* const change = "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                               " CREATE TABLE ZNOTE (ZTEXT TEXT); INSERT INTO ZNOTE VALUES ('kept in the log');";
    ok = ok && sqlite3_exec(handle, change, nullptr, nullptr, nullptr) == SQLITE_OK;
    const QByteArray log = readBytes(copy + QStringLiteral("-wal"));
    ok = ok && log.size() > 32 && writeBytes(database + QStringLiteral("-wal"), log)
        && writeBytes(database, readBytes(copy));
    sqlite3_close(handle);
    return ok;
}

// The root node of the spatial index table made to claim a depth of one: its
// cells then name children no node table holds.
bool deepenSpatialRoot(sqlite3* database, const QByteArray& table)
{
    sqlite3_stmt* read = nullptr;
    QByteArray node;
    // Node 1 of the spatial index's _node table is its root.
    if (sqlite3_prepare_v2(database, "SELECT data FROM \"" + table + "_node\" WHERE nodeno = 1", -1, &read, nullptr)
            == SQLITE_OK
        && sqlite3_step(read) == SQLITE_ROW)
        node = QByteArray(static_cast<const char*>(sqlite3_column_blob(read, 0)), sqlite3_column_bytes(read, 0));
    sqlite3_finalize(read);
    // Fewer than 4 bytes cannot hold a node header, whose first two bytes are the tree's depth and
    // the next two its cell count.
    if (node.size() < 4)
        return false;
    // Sets the depth to 1, big-endian, so every root cell is read as the node number of a child.
    node[0] = 0;
    node[1] = 1;
    sqlite3_stmt* write = nullptr;
    bool ok = sqlite3_prepare_v2(database, "UPDATE \"" + table + "_node\" SET data = ? WHERE nodeno = 1", -1, &write,
                                 nullptr)
        == SQLITE_OK;
    // SQLITE_TRANSIENT makes SQLite take its own copy of node before the statement runs.
    ok = ok && sqlite3_bind_blob(write, 1, node.constData(), node.size(), SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_step(write) == SQLITE_DONE;
    sqlite3_finalize(write);
    return ok;
}

QString storedPathOf(const QString& backup, const ravel::BackupEntry& entry)
{
    // Stored files sit in a folder named by the first two characters of their file ID, e.g. ID
    // ab12... is stored at <backup>/ab/ab12....
    return backup + QLatin1Char('/') + QString::fromStdString(entry.fileId.substr(0, 2)) + QLatin1Char('/')
        + QString::fromStdString(entry.fileId);
}

} // namespace

bool BackupDamage::spoilTable(const QString& path, const QString& table, TableDamage damage)
{
    sqlite3* database = nullptr;
    const QByteArray name = table.toUtf8();
    // Needs a table whose row count text does not start with 0. The table is renamed to _KEPT, so
    // its rows stay in the file. RowsUnreadable puts a spatial index table under the old name. Any
    // other damage adds a schema row naming a module that does not exist, so every query on the
    // table fails as it is prepared.
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK
        && !textOf(database, "SELECT COUNT(*) FROM \"" + name + "\"").startsWith('0')
        && execute(database, "ALTER TABLE \"" + name + "\" RENAME TO \"" + name + "_KEPT\"");
    if (damage == RowsUnreadable) {
        // The table's columns ride along, so that readers find the ones they
        // ask for; the keys lie past the root's node number, so that none of
        // the children the root then claims exists.
        QByteArray columns;
        sqlite3_stmt* names = nullptr;
        if (ok && sqlite3_prepare_v2(database, "SELECT name FROM pragma_table_info('" + name + "_KEPT')", -1, &names,
                                     nullptr) == SQLITE_OK) {
            // Each column name is collected as , "NAME" for the insert's select list.
            while (sqlite3_step(names) == SQLITE_ROW)
                columns += ", \"" + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(names, 0))) + "\"";
        }
        sqlite3_finalize(names);
        QByteArray auxiliary = columns;
        // A plus sign before a name declares an auxiliary column of the spatial index. For
        // example, , "Z_PK", "ZTEXT" becomes , +"Z_PK", +"ZTEXT".
        auxiliary.replace(", \"", ", +\"");
        // Each row's key is its rowid plus 1000 (rowid 5 becomes key 1005), with bounds 0 and 1.
        ok = ok && !columns.isEmpty()
            && execute(database, "CREATE VIRTUAL TABLE \"" + name + "\" USING rtree(spatial_key, low, high" + auxiliary
                                     + "); INSERT INTO \"" + name + "\" SELECT rowid + 1000, 0, 1" + columns
                                     + " FROM \"" + name + "_KEPT\"")
            && deepenSpatialRoot(database, name);
    }
    else
        ok = ok && execute(database, "PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES ('table', '" + name
                                         + "', '" + name + "', 0, 'CREATE VIRTUAL TABLE \"" + name
                                         + "\" USING no_such_module')");
    sqlite3_close(database);
    return ok;
}

bool BackupDamage::spoilManifestRows(const QString& backup, const QString& domain)
{
    const QString manifest = backup + QStringLiteral("/Manifest.db");
    constexpr char kFill = 'Q';
    sqlite3* database = nullptr;
    // The new row's file blob is 32000 Q characters (the hex of 16000 zero bytes, with 0
    // replaced), far more than fits on one page. It spills onto overflow pages.
    bool ok = sqlite3_open(QFile::encodeName(manifest).constData(), &database) == SQLITE_OK
        && execute(database, "INSERT INTO Files (fileID, domain, relativePath, flags, file) VALUES"
                             " ('00ddeeaaddbbeeeeff00ddeeaaddbbeeeeff0000', '" + domain.toUtf8()
                                 + "', 'Library/Unlisted', 1,"
                                   " CAST(replace(hex(zeroblob(16000)), '0', 'Q') AS BLOB))");
    sqlite3_close(database);
    QByteArray bytes = readBytes(manifest);
    if (!ok || bytes.size() < 100)
        return false;
    // Page size from header bytes 16-17, where 1 stands for 65536, as in writeJournal.
    const int stored = int(bigEndian(bytes, 16) >> 16);
    const int pageSize = stored == 1 ? 65536 : stored;
    // Every overflow page of the row: a link to the next, then the fill alone.
    const QByteArray fill(pageSize - 4, kFill);
    int spoiled = 0;
    for (int at = 0; at + pageSize <= bytes.size(); at += pageSize) {
        // A page whose bytes after the 4-byte link are all fill is one of the row's full overflow
        // pages. The last, part-filled overflow page does not match.
        if (bytes.mid(at + 4, pageSize - 4) == fill) {
            // Only the link is overwritten with a fixed value, so the chain no longer leads on to
            // the row's next page.
            bytes.replace(at, 4, QByteArray::fromHex("7ffffff0"));
            ++spoiled;
        }
    }
    // Fails when no fill page is found, so a row small enough not to overflow gives false.
    return spoiled > 0 && writeBytes(manifest, bytes);
}

QString BackupDamage::fileUnder(const QString& folder, const QString& fileName)
{
    // Searches every subfolder. With several files of that name, the first one the iterator
    // reaches is returned; none gives an empty string.
    QDirIterator it(folder, {fileName}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

bool BackupDamage::addJournal(const QString& path, const QByteArray& before)
{
    return writeJournal(path, before);
}

bool BackupDamage::changeBehindIndex(const QString& path, const QString& table, const QByteArray& sql)
{
    // The indexed column name handed to the change is ignored; sql runs as given.
    return changeBehindFirstIndex(path, table, [&sql](const QString&) { return sql; });
}

QByteArray BackupDamage::randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

bool BackupDamage::spoilDatabase(const QString& path, const QString& messageTable, DatabaseDamage damage)
{
    const QString spareTable = QStringLiteral("ZSPAREROWS");
    switch (damage) {
    // Adds the spare table and overwrites its root page, so the damage lies in a table other than
    // the messages.
    case UnreadTableOverwritten:
        return addSpareTable(path, spareTable) && spoilDatabase(path, spareTable, RootPageOverwritten);
    case OnlyMessageTable:
        return dropOtherTables(path, messageTable);
    case SecondAccountScrambled:
        // Writes random bytes, as many as the first database holds, at the second account's path.
        return writeBytes(secondAccountPath(path), randomBytes(int(QFileInfo(path).size())));
    case SecondAccountSound:
        return writeBytes(secondAccountPath(path), readBytes(path));
    case JunkLog:
        // The -wal is random bytes of that length, with no valid header.
        return writeBytes(path + QStringLiteral("-wal"), randomBytes(8192 + 32));
    case SoundLog:
        return addSoundLog(path);
    case LogOfAnotherSalt:
        // A sound log is written first, then its header is given new salts, so none of its frames
        // belong to it.
        return addSoundLog(path) && resaltLog(path);
    case CheckpointedLogRestarted:
        return addRestartedLog(path, messageTable, 3, true);
    case UnappliedLogRestarted:
        return addRestartedLog(path, messageTable, 60, false);
    case TextColumnRenamed:
        // The text column is ZBODY when the message table is ZKIKMESSAGE, and ZTEXT otherwise.
        return renameInSchema(path, messageTable, messageTable == QLatin1String("ZKIKMESSAGE") ? "ZBODY" : "ZTEXT");
    case MessageTableRenamed:
        return renameInSchema(path, messageTable);
    case IndexEntryLost:
        // One row is added while the index ignores writes, so the index has no entry for the new
        // row.
        return changeBehindFirstIndex(path, messageTable, [&](const QString&) { return addRowsLike(messageTable, 1); });
    case IndexEntryElsewhere:
        return changeBehindFirstIndex(path, messageTable, [&](const QString& chat) {
            const QByteArray table = messageTable.toUtf8();
            const QByteArray column = chat.toUtf8();
            // Moves the newest row to the largest other value of the index's leading column. When
            // every row shares one value, COALESCE falls back to that value plus 1000. The index
            // still lists the row under its old value.
            return "UPDATE " + table + " SET " + column + " = COALESCE((SELECT MAX(o." + column + ") FROM " + table
                + " o WHERE o." + column + " <> " + table + "." + column + "), " + column + " + 1000) WHERE Z_PK = "
                "(SELECT MAX(Z_PK) FROM " + table + ")";
        });
    case StaleIndexLeaf:
        return staleLastIndexLeaf(path, messageTable);
    case HotJournalRollsBack: {
        const QByteArray before = readBytes(path);
        // The journal records the root page before it was overwritten, so SQLite's rollback on
        // open gives the intact table back.
        return spoilDatabase(path, messageTable, RootPageOverwritten) && writeJournal(path, before);
    }
    case JournalAfterCommit: {
        const QByteArray before = readBytes(path);
        sqlite3* database = nullptr;
        // Deletes every message, then writes a journal holding the pages from before the delete.
        const bool deleted = sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK
            && execute(database, "DELETE FROM " + messageTable.toUtf8());
        sqlite3_close(database);
        return deleted && writeJournal(path, before);
    }
    case RootPageOverwritten:
    case LeafPageOverwritten:
        break;
    }
    TableLayout layout;
    QFile file(path);
    if (!readLayout(path, messageTable, layout) || !file.open(QIODevice::ReadWrite))
        return false;
    // A freshly opened file reads from offset 0, so readAll gives the whole database for the walk.
    const qint64 page = damage == RootPageOverwritten ? layout.rootPage : middleLeafOf(file.readAll(), layout);
    // page > 1 refuses the 0 that middleLeafOf gives when no separate leaf exists. Exactly one
    // page is overwritten with random bytes.
    return page > 1 && file.seek((page - 1) * layout.pageSize)
        && file.write(randomBytes(layout.pageSize)) == layout.pageSize;
}

bool BackupDamage::rewrite(const QString& path, const QByteArray& sql)
{
    sqlite3* database = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK && execute(database, sql);
    sqlite3_close(database);
    return ok;
}

bool BackupDamage::renameInSchema(const QString& path, const QString& table, const QString& column)
{
    sqlite3* database = nullptr;
    const QByteArray name = table.toUtf8();
    // An empty column renames the table to <table>_V2. Otherwise the column is renamed to
    // <column>_V2.
    const QByteArray change = column.isEmpty()
        ? "ALTER TABLE " + name + " RENAME TO " + name + "_V2"
        : "ALTER TABLE " + name + " RENAME COLUMN " + column.toUtf8() + " TO " + column.toUtf8() + "_V2";
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK
        && execute(database, change);
    sqlite3_close(database);
    return ok;
}

int BackupDamage::rowsAsSQLiteReads(const QString& path, const QString& table)
{
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("db"));
    // The database and any -wal or -journal are copied together, so SQLite's own recovery on open
    // acts on the copy and leaves the files at path unchanged.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        if (QFile::exists(path + suffix) && !QFile::copy(path + suffix, copy + suffix))
            return -1;
    }
    sqlite3* database = nullptr;
    int rows = -1;
    if (sqlite3_open(QFile::encodeName(copy).constData(), &database) == SQLITE_OK) {
        bool ok = false;
        // -1 means the copy or the open failed, or the count did not come back as a number.
        const int counted = textOf(database, "SELECT COUNT(*) FROM " + table.toUtf8()).toInt(&ok);
        rows = ok ? counted : -1;
    }
    sqlite3_close(database);
    return rows;
}

bool BackupDamage::entryOf(const QString& backup, const QString& domain, const QString& fileName,
                           const QString& password, ravel::BackupEntry& found)
{
    ravel::BackupReader reader;
    if (!reader.open(backup.toStdString(), password.toStdString()))
        return false;
    // A / is put in front of both sides, so a file name matches a whole last component:
    // chat.sqlite matches a/chat.sqlite and a top-level chat.sqlite, but not a/xchat.sqlite.
    const std::string suffix = "/" + fileName.toStdString();
    for (const ravel::BackupEntry& entry : reader.entries(domain.toStdString())) {
        const std::string path = "/" + entry.relativePath;
        // Only file entries count, and the first match in the reader's order wins.
        if (entry.kind == ravel::BackupEntryKind::File && path.size() >= suffix.size()
            && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
            found = entry;
            return true;
        }
    }
    return false;
}

QString BackupDamage::storedFile(const QString& backup, const QString& domain, const QString& fileName,
                                 const QString& password)
{
    ravel::BackupEntry entry;
    return entryOf(backup, domain, fileName, password, entry) ? storedPathOf(backup, entry) : QString();
}

bool BackupDamage::spoil(const QString& backup, const QString& domain, const QString& fileName, Kind kind,
                         const QString& password)
{
    const QString path = storedFile(backup, domain, fileName, password);
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return false;
    const qint64 size = file.size();
    switch (kind) {
    case Scrambled:
        // Scrambled keeps the size, with random content.
        return file.open(QIODevice::WriteOnly) && file.write(randomBytes(int(size))) == size;
    case Missing:
        return file.remove();
    case CutShort:
        // CutShort keeps the first half, e.g. 10000 bytes become 5000.
        return file.resize(size / 2);
    case WithoutTables:
        // WithoutTables and Grown open the stored file as SQLite, so they need a plain backup
        // (empty password). WithoutTables also checks that the file size stays the same.
        return password.isEmpty() && renameEveryTable(path) && file.size() == size;
    case Grown:
        // Adds 12000 random bytes in a new table, and succeeds only if the file got larger.
        return password.isEmpty()
            && rewrite(path, "CREATE TABLE ZGROWN (ZBYTES BLOB); INSERT INTO ZGROWN VALUES (randomblob(12000))")
            && QFileInfo(path).size() > size;
    }
    return false;
}

bool BackupDamage::listTwice(const QString& backup, const QString& domain, const QString& fileName, bool aliased)
{
    ravel::BackupEntry entry;
    if (!entryOf(backup, domain, fileName, QString(), entry))
        return false;
    const QString stored = storedPathOf(backup, entry);
    // The twin sorts after every other row of its domain: a restore would unpack it last.
    const std::string twinId = "ff" + entry.fileId.substr(2);
    std::string path = entry.relativePath;
    if (aliased)
        path.insert(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1, "./");
    sqlite3* database = nullptr;
    sqlite3_stmt* insert = nullptr;
    bool listed = sqlite3_open(QFile::encodeName(backup + QStringLiteral("/Manifest.db")).constData(), &database)
            == SQLITE_OK
        && sqlite3_prepare_v2(database,
                              "INSERT INTO Files (fileID, domain, relativePath, flags, file)"
                              " SELECT ?, domain, ?, flags, file FROM Files WHERE fileID = ?",
                              -1, &insert, nullptr)
            == SQLITE_OK;
    if (listed) {
        sqlite3_bind_text(insert, 1, twinId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, entry.fileId.c_str(), -1, SQLITE_TRANSIENT);
        // The twin copies the original row's domain, flags and file. Exactly one changed row
        // confirms the original row was found.
        listed = sqlite3_step(insert) == SQLITE_DONE && sqlite3_changes(database) == 1;
    }
    sqlite3_finalize(insert);
    sqlite3_close(database);
    ravel::BackupEntry twin = entry;
    twin.fileId = twinId;
    const QString twinPath = storedPathOf(backup, twin);
    // The twin's stored copy is random bytes, as many as the original's stored file holds.
    return listed && QDir().mkpath(QFileInfo(twinPath).path())
        && writeBytes(twinPath, randomBytes(int(QFileInfo(stored).size())));
}

QMap<QString, QByteArray> BackupDamage::folderDigest(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and system files are included, so any file changed under folder shows up in the
    // digest.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QCryptographicHash digest(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly))
            digest.addData(&file);
        // Keys are paths relative to folder, so digests of two folders can be compared. A file
        // that cannot be opened gets the SHA-256 of no bytes.
        files.insert(QDir(folder).relativeFilePath(path), digest.result());
    }
    return files;
}
