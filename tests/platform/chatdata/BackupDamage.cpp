#include "BackupDamage.h"

#include "ravel_backup_archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QRandomGenerator>
#include <sqlite3.h>

namespace {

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
    ok = ok && !tables.isEmpty()
        && sqlite3_exec(database, "PRAGMA legacy_alter_table = ON", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const QString& table : tables) {
        const QByteArray sql = QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"OTHER_%1\"").arg(table).toUtf8();
        ok = ok && sqlite3_exec(database, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(database);
    return ok;
}

struct TableLayout
{
    int pageSize = 0;
    qint64 rootPage = 0;
};

bool readLayout(const QString& path, const QString& table, TableLayout& layout)
{
    sqlite3* database = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* query = nullptr;
    const QByteArray sql = "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE type = "
                           "'table' AND name = '" + table.toUtf8() + "'";
    ok = ok && sqlite3_prepare_v2(database, sql.constData(), -1, &query, nullptr) == SQLITE_OK
        && sqlite3_step(query) == SQLITE_ROW;
    if (ok) {
        layout.rootPage = sqlite3_column_int64(query, 0);
        layout.pageSize = sqlite3_column_int(query, 1);
    }
    sqlite3_finalize(query);
    sqlite3_close(database);
    return ok && layout.rootPage > 1 && layout.pageSize > 0;
}

quint32 bigEndian(const QByteArray& bytes, qint64 at)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint32(data[0]) << 24 | quint32(data[1]) << 16 | quint32(data[2]) << 8 | data[3];
}

// Walks down the table's b-tree through the middle child of each interior
// page: the leaf reached holds rows from the middle of the table.
qint64 middleLeafOf(const QByteArray& file, const TableLayout& layout)
{
    qint64 page = layout.rootPage;
    for (int depth = 0; depth < 16; ++depth) {
        const qint64 start = (page - 1) * layout.pageSize;
        if (start + layout.pageSize > file.size())
            return 0;
        const uchar type = uchar(file.at(int(start)));
        if (type == 0x0d)
            return page == layout.rootPage ? 0 : page;
        if (type != 0x05)
            return 0;
        const int cells = int(bigEndian(file, start + 3) >> 16);
        if (cells == 0)
            return 0;
        const int pointer = int(bigEndian(file, start + 12 + 2 * (cells / 2)) >> 16);
        page = bigEndian(file, start + pointer);
    }
    return 0;
}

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
    if (ok && sqlite3_prepare_v2(database, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                           "'sqlite_%'", -1, &query, nullptr) == SQLITE_OK) {
        while (sqlite3_step(query) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    }
    sqlite3_finalize(query);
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
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The database of a second account beside the first, in a folder named to sort
// after it: LINE ".../P_<account>/Messages/Line.sqlite", Kik ".../<account>/kik.sqlite".
QString secondAccountPath(const QString& database)
{
    const QFileInfo file(database);
    const bool line = file.fileName() == QLatin1String("Line.sqlite");
    QDir account = file.dir();
    if (line)
        account.cdUp();
    return account.absolutePath() + QStringLiteral("zz") + (line ? QStringLiteral("/Messages/") : QStringLiteral("/"))
        + file.fileName();
}

// Gives the database a write-ahead log that holds a change the database file
// does not: both are copied while the writer still holds them open.
bool addSoundLog(const QString& database)
{
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("db"));
    if (!QFile::copy(database, copy))
        return false;
    sqlite3* handle = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(copy).constData(), &handle) == SQLITE_OK;
    const char* const change = "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                               " CREATE TABLE ZNOTE (ZTEXT TEXT); INSERT INTO ZNOTE VALUES ('kept in the log');";
    ok = ok && sqlite3_exec(handle, change, nullptr, nullptr, nullptr) == SQLITE_OK;
    const QByteArray log = readBytes(copy + QStringLiteral("-wal"));
    ok = ok && log.size() > 32 && writeBytes(database + QStringLiteral("-wal"), log)
        && writeBytes(database, readBytes(copy));
    sqlite3_close(handle);
    return ok;
}

} // namespace

QString BackupDamage::fileUnder(const QString& folder, const QString& fileName)
{
    QDirIterator it(folder, {fileName}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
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
    case UnreadTableOverwritten:
        return addSpareTable(path, spareTable) && spoilDatabase(path, spareTable, RootPageOverwritten);
    case OnlyMessageTable:
        return dropOtherTables(path, messageTable);
    case SecondAccountScrambled:
        return writeBytes(secondAccountPath(path), randomBytes(int(QFileInfo(path).size())));
    case SecondAccountSound:
        return writeBytes(secondAccountPath(path), readBytes(path));
    case JunkLog:
        return writeBytes(path + QStringLiteral("-wal"), randomBytes(8192 + 32));
    case SoundLog:
        return addSoundLog(path);
    case RootPageOverwritten:
    case LeafPageOverwritten:
        break;
    }
    TableLayout layout;
    QFile file(path);
    if (!readLayout(path, messageTable, layout) || !file.open(QIODevice::ReadWrite))
        return false;
    const qint64 page = damage == RootPageOverwritten ? layout.rootPage : middleLeafOf(file.readAll(), layout);
    return page > 1 && file.seek((page - 1) * layout.pageSize)
        && file.write(randomBytes(layout.pageSize)) == layout.pageSize;
}

QString BackupDamage::storedFile(const QString& backup, const QString& domain, const QString& fileName,
                                 const QString& password)
{
    ravel::BackupReader reader;
    if (!reader.open(backup.toStdString(), password.toStdString()))
        return QString();
    const std::string suffix = "/" + fileName.toStdString();
    for (const ravel::BackupEntry& entry : reader.entries(domain.toStdString())) {
        const std::string path = "/" + entry.relativePath;
        if (entry.kind == ravel::BackupEntryKind::File && path.size() >= suffix.size()
            && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return backup + QLatin1Char('/') + QString::fromStdString(entry.fileId.substr(0, 2)) + QLatin1Char('/')
                + QString::fromStdString(entry.fileId);
    }
    return QString();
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
        return file.open(QIODevice::WriteOnly) && file.write(randomBytes(int(size))) == size;
    case Missing:
        return file.remove();
    case CutShort:
        return file.resize(size / 2);
    case WithoutTables:
        return password.isEmpty() && renameEveryTable(path) && file.size() == size;
    }
    return false;
}

QMap<QString, QByteArray> BackupDamage::folderDigest(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QCryptographicHash digest(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly))
            digest.addData(&file);
        files.insert(QDir(folder).relativeFilePath(path), digest.result());
    }
    return files;
}
