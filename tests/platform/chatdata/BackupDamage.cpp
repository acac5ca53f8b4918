#include "BackupDamage.h"

#include "ravel_backup_archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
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

} // namespace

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
    case Scrambled: {
        QByteArray bytes(int(size), '\0');
        for (char& byte : bytes)
            byte = char(QRandomGenerator::global()->bounded(256));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == size;
    }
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
