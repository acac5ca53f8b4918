/*
 * Extracts a zip archive into an existing folder in two passes over the minizip unzip API. The
 * first pass reads every entry and refuses kAesMethod entries, Unix entries that are neither files
 * nor folders, and names that would land outside the destination or pass through a link already in
 * it; only when all pass is the archive rewound and each entry written. Files are copied in blocks
 * under an optional cancel flag, get the entry's stored time, and fail when closing the entry
 * fails. A progress callback after each entry can stop the run, and the short overload reports the
 * outcome through a completion callback.
 */
#include "MMZipArchive.h"

#include "MMLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unzip.h>

#include <memory>

namespace {

constexpr int kBlockSize = 8192;
constexpr unsigned long kAesMethod = 99;
constexpr unsigned kUnixHost = 3;
constexpr unsigned long kTypeMask = 0170000;
constexpr unsigned long kRegularFile = 0100000;
constexpr unsigned long kFolder = 0040000;

struct ArchiveCloser {
    void operator()(void* archive) const { unzClose(archive); }
};
using Archive = std::unique_ptr<void, ArchiveCloser>;

struct Entry {
    unz_file_info64 info{};
    QString name;
};

bool readEntry(unzFile archive, Entry& entry)
{
    if (unzGetCurrentFileInfo64(archive, &entry.info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // Asked twice: the first call gives the name's length, the second fills a buffer of exactly
    // that size.
    QByteArray name(int(entry.info.size_filename), '\0');
    if (unzGetCurrentFileInfo64(archive, &entry.info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0)
        != UNZ_OK)
        return false;
    // A name with a zero byte inside is cleared, so pathInside later refuses it as empty.
    if (name.contains('\0'))
        name.clear();
    entry.name = QString::fromUtf8(name);
    return true;
}

bool isFolderName(const QString& name)
{
    return name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
}

// Only regular files and folders are made; links and special files are refused.
bool isPlainEntry(const unz_file_info64& info)
{
    // The high byte of version names the host system; only kUnixHost entries carry a file type in
    // the top half of external_fa, so entries from any other host count as plain.
    if ((info.version >> 8) != kUnixHost)
        return true;
    const unsigned long type = (info.external_fa >> 16) & kTypeMask;
    // A type of 0 counts as plain, as do kRegularFile and kFolder; every other type is refused.
    return type == 0 || type == kRegularFile || type == kFolder;
}

// The entry's path inside root, or empty when its name would leave it.
QString pathInside(const QString& root, const QString& name)
{
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Refused before any joining: names starting with a slash, and names like "C:x" with a drive,
    // checked after backslashes have become slashes.
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/'))
        || (relative.size() > 1 && relative.at(1) == QLatin1Char(':')))
        return {};
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // ".." is refused anywhere, even in "a/../b" where cleanPath would stay inside root.
    if (parts.contains(QStringLiteral("..")))
        return {};
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + relative);
    // The prefix test adds a slash so that a sibling such as "/data/outx" is not taken as inside
    // "/data/out".
    if (path != root && !path.startsWith(root + QLatin1Char('/')))
        return {};
    return path;
}

// Whether a link already in the destination lies on the way to path.
bool passesThroughLink(const QString& root, const QString& path)
{
    // Checks each prefix from root down to path itself, so an existing link at the entry's own
    // path is refused as well.
    const QStringList parts = path.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString walked = root;
    for (const QString& part : parts) {
        walked += QLatin1Char('/') + part;
        if (QFileInfo(walked).isSymLink())
            return true;
    }
    return false;
}

MMZipArchiveErrorCode checkEntry(const QString& root, const Entry& entry)
{
    if (entry.info.compression_method == kAesMethod)
        return MMZipArchiveErrorUnsupportedEncryption;
    if (!isPlainEntry(entry.info))
        return MMZipArchiveErrorUnsafeEntry;
    const QString path = pathInside(root, entry.name);
    if (path.isEmpty() || passesThroughLink(root, path))
        return MMZipArchiveErrorUnsafeEntry;
    return MMZipArchiveErrorNone;
}

// Every entry is looked at before the first is written.
MMZipArchiveErrorCode checkAllEntries(unzFile archive, const QString& root, unsigned long long count)
{
    for (unsigned long long i = 0; i < count; ++i) {
        Entry entry;
        // The archive starts at the first entry; each later entry is reached by moving forward
        // before it is read.
        if ((i > 0 && unzGoToNextFile(archive) != UNZ_OK) || !readEntry(archive, entry))
            return MMZipArchiveErrorDirectory;
        const MMZipArchiveErrorCode code = checkEntry(root, entry);
        if (code != MMZipArchiveErrorNone) {
            MMLog("[UI] Unzip refuses entry %s (%d)", entry.name.toUtf8().constData(), int(code));
            return code;
        }
    }
    // Rewinds so the writing pass starts again at the first entry.
    return unzGoToFirstFile(archive) == UNZ_OK ? MMZipArchiveErrorNone : MMZipArchiveErrorDirectory;
}

QDateTime entryTime(const tm_unz& date)
{
    // A year above 1900 is taken as a full year, any smaller one as years since 1900.
    const int year = date.tm_year > 1900 ? int(date.tm_year) : int(date.tm_year) + 1900;
    return QDateTime(QDate(year, int(date.tm_mon) + 1, int(date.tm_mday)),
                     QTime(int(date.tm_hour), int(date.tm_min), int(date.tm_sec)), Qt::LocalTime);
}

bool isCancelled(const std::atomic_bool* cancel)
{
    return cancel && cancel->load();
}

// Copies the open entry into the file; a read error, a short write or a
// raised cancel flag fails it.
bool copyEntry(unzFile archive, QFile& file, const std::atomic_bool* cancel)
{
    // One kBlockSize buffer is reused; the cancel flag is checked before each read, so a cancel
    // stops the copy within one block.
    QByteArray block(kBlockSize, Qt::Uninitialized);
    for (;;) {
        if (isCancelled(cancel))
            return false;
        const int read = unzReadCurrentFile(archive, block.data(), unsigned(block.size()));
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        if (file.write(block.constData(), read) != read)
            return false;
    }
}

bool extractFile(unzFile archive, const Entry& entry, const QString& path, const char* password,
                 const std::atomic_bool* cancel)
{
    if (unzOpenCurrentFilePassword(archive, password) != UNZ_OK)
        return false;
    // Parent folders are made first, since a file entry can come before its folder's entry or have
    // none.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ok keeps the first failure, but the file and the entry are still closed below on every path.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && copyEntry(archive, file, cancel)
              && file.flush();
    if (ok) {
        const QDateTime time = entryTime(entry.info.tmu_date);
        file.setFileTime(time, QFileDevice::FileModificationTime);
        file.setFileTime(time, QFileDevice::FileAccessTime);
    }
    file.close();
    // Closing checks the entry's CRC, which a wrong password fails.
    if (unzCloseCurrentFile(archive) != UNZ_OK)
        ok = false;
    return ok;
}

// The unzip library refuses an archive of nothing but its end record.
bool isEmptyArchive(const char* archivePath)
{
    constexpr int kEndRecordSize = 22;
    QFile file(QString::fromUtf8(archivePath));
    // A file of any size other than kEndRecordSize is never taken as empty, so only a tiny file is
    // read here.
    if (file.size() != kEndRecordSize || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray record = file.readAll();
    return record.startsWith(QByteArray("PK\x05\x06", 4)) && record.at(10) == 0 && record.at(11) == 0;
}

void setError(MMZipArchiveErrorCode* error, MMZipArchiveErrorCode code)
{
    if (error)
        *error = code;
}

} // namespace

bool MMZipArchive::UnzipFileAtPath(const char* archivePath, const char* destination, bool /*overwrite*/,
                                   bool writeFiles, int /*unused*/, const char* password,
                                   MMZipArchiveErrorCode* error, MMZipProgressHandler progress,
                                   MMZipCompletionHandler /*completion*/, void* user,
                                   const std::atomic_bool* cancel)
{
    if (!archivePath || !destination)
        return false;
    Archive archive(unzOpen64(archivePath));
    const QFileInfo destinationInfo(QString::fromUtf8(destination));
    // An archive the library cannot open still succeeds when it is empty and the destination is a
    // folder.
    if (!archive && destinationInfo.isDir() && isEmptyArchive(archivePath))
        return true;
    if (!archive || !destinationInfo.isDir()) {
        setError(error, MMZipArchiveErrorOpen);
        return false;
    }
    // The canonical path resolves links in the destination itself, so the prefix tests in
    // pathInside compare paths of the same form.
    const QString root = destinationInfo.canonicalFilePath();
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) {
        setError(error, MMZipArchiveErrorDirectory);
        return false;
    }
    const unsigned long long count = global.number_entry;
    if (count == 0)
        return true;
    const MMZipArchiveErrorCode checked = checkAllEntries(archive.get(), root, count);
    if (checked != MMZipArchiveErrorNone) {
        setError(error, checked);
        return false;
    }

    for (unsigned long long i = 0; i < count; ++i) {
        Entry entry;
        if (!readEntry(archive.get(), entry)) {
            setError(error, MMZipArchiveErrorEntry);
            return false;
        }
        // The first pass refused every entry whose path would come out empty, so path is set here.
        const QString path = pathInside(root, entry.name);
        // A folder that cannot be made fails the files inside it instead.
        if (isFolderName(entry.name)) {
            QDir().mkpath(path);
        } else if (!writeFiles || !extractFile(archive.get(), entry, path, password, cancel)) {
            setError(error, MMZipArchiveErrorEntry);
            return false;
        }
        // progress gets the number of entries done, from 1 to count; returning false stops the run
        // after the current entry is already written.
        if (progress && !progress(archivePath, long(i + 1), long(count), user)) {
            setError(error, MMZipArchiveErrorStopped);
            return false;
        }
        // No move after the last entry, since there is no next entry to move to.
        if (i + 1 < count && unzGoToNextFile(archive.get()) != UNZ_OK) {
            setError(error, MMZipArchiveErrorDirectory);
            return false;
        }
    }
    return true;
}

bool MMZipArchive::UnzipFileAtPath(const char* archivePath, const char* destination, MMZipProgressHandler progress,
                                   MMZipCompletionHandler completion, void* user, const std::atomic_bool* cancel)
{
    MMZipArchiveErrorCode error = MMZipArchiveErrorNone;
    // Files are written and no password is used; error stays at none whenever the run sets no
    // error, and completion then sees none.
    const bool ok = UnzipFileAtPath(archivePath, destination, false, true, 0, nullptr, &error, progress, completion,
                                    user, cancel);
    // completion runs once, on the calling thread, after the whole run.
    if (completion)
        completion(archivePath, ok, error, user);
    return ok;
}
