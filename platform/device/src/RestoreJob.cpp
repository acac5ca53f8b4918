/*
 * prepare checks that a task can start on the device, finds the backup folder, masks the app bits
 * and checks that every asked app is installed. run then drives restore through a fixed order:
 * wait until the device is unlocked, open the backup with any remembered password, pick the
 * domains, check the chat databases, list the entries, unpack them into the staging folder, report
 * the final checkpoint and swap the data in. Every failing step records its error through the
 * TaskRun and returns false. The staging folder is removed after every run, whatever the outcome.
 */
#include "RestoreJob.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <openssl/crypto.h>
#include <set>

#include "AppDomains.h"
#include "DeviceLibrary.h"
#include "FolderRemoval.h"
#include "LibraryError.h"
#include "LibraryLog.h"
#include "RestorePaths.h"
#include "TaskRun.h"
#include "TransferTask.h"
#include "ravel_backup_archive.h"

namespace ravel {

namespace {

// Progress units spent on unpacking: with 200 files, file 50 reports 9900 * 50 / 200 = 2475.
constexpr int kFilesShare = 9900;
const char* const kManifest = "Manifest.plist";

bool isBackupFolder(const QDir& folder)
{
    // A folder counts as a backup only when it holds the manifest file.
    return folder.exists(QLatin1String(kManifest));
}

// The folder itself, or the one backup folder inside it (a backup is written into
// <folder>/<UDID>); empty when neither holds a backup.
std::string resolveBackupFolder(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    if (isBackupFolder(dir))
        return dir.absolutePath().toStdString();
    std::string found;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!isBackupFolder(QDir(dir.filePath(name))))
            continue;
        // A second backup inside the folder makes the choice ambiguous, so nothing is returned.
        if (!found.empty())
            return std::string();
        found = dir.filePath(name).toStdString();
    }
    return found;
}

int failureOf(ChatDatabaseState state)
{
    switch (state) {
    case ChatDatabaseState::Damaged:
        return DEVT_ERR_BAD_BACKUP;
    case ChatDatabaseState::NoSpace:
        return DEVT_ERR_NO_SPACE;
    // Sound, Absent and UnknownVersion never reach this switch; every other state counts as an I/O
    // failure.
    default:
        return DEVT_ERR_IO;
    }
}

bool removeFolder(const QString& folder)
{
    // Removal goes through FolderRemoval, so links planted in the staging or previous folder are
    // removed without touching what they point to.
    return FolderRemoval::removeTree(folder.toStdString());
}

} // namespace

std::shared_ptr<RestoreJob> RestoreJob::prepare(std::shared_ptr<SimDevice> device, const std::string& folder,
                                                int apps)
{
    if (!TransferTask::canStart(device.get(), folder))
        return nullptr;
    auto job = std::make_shared<RestoreJob>();
    job->m_backup = resolveBackupFolder(folder);
    if (job->m_backup.empty()) {
        LibraryLog::write("restore: %s holds no backup", folder.c_str());
        LibraryError::set(DEVT_ERR_BAD_BACKUP);
        return nullptr;
    }
    // Bits outside DEVT_APP_ALL are dropped; with no app asked, no install check is made here and
    // domainsToRestore skips the apps that are not installed.
    job->m_apps = apps & DEVT_APP_ALL;
    const DeviceFacts facts = device->facts();
    if (job->m_apps != 0) {
        for (const ChatApp* app : AppDomains::ofMask(job->m_apps)) {
            if (!facts.isInstalled(app->bundleId)) {
                LibraryLog::write("restore to %s: %s is not installed", facts.udid.c_str(), app->name);
                LibraryError::set(DEVT_ERR_APP_NOT_INSTALLED);
                return nullptr;
            }
        }
    }
    job->m_device = std::move(device);
    return job;
}

void RestoreJob::run(TaskRun& run)
{
    const bool ok = restore(run);
    // The staging folder is removed before finish, on success and on failure alike.
    removeFolder(QString::fromStdString(stagingFolder()));
    run.finish(ok);
}

bool RestoreJob::restore(TaskRun& run)
{
    if (!run.waitUnlocked())
        return false;
    BackupReader reader;
    if (!openBackup(run, reader))
        return false;
    // The phone gets the bytes the check read, never the backup's file read again.
    reader.copyCheckedFiles();
    const std::vector<std::string> domains = domainsToRestore(run, reader);
    std::vector<BackupEntry> entries;
    // An empty domain list was already failed inside domainsToRestore, so this only returns.
    if (domains.empty() || !checkChatDatabases(run, reader, domains) || !listEntries(run, reader, domains, entries))
        return false;
    run.event(DEVT_EVENT_TRANSFERRING);
    if (!unpack(run, reader, domains, entries))
        return false;
    // Unpacking stops short of kFilesShare, so this checkpoint reports the full share and file
    // count before anything on the device changes.
    if (!run.checkpoint(kFilesShare, m_filesTotal) || !run.beginWriting())
        return false;
    // swapIn does not touch the run, so its failure is recorded here as DEVT_ERR_IO; run.fail
    // gives the false result.
    return swapIn(domains) || run.fail(DEVT_ERR_IO);
}

bool RestoreJob::openBackup(TaskRun& run, BackupReader& reader)
{
    std::string password;
    // recall leaves the password empty when none is known; the open is still tried, for
    // unencrypted backups.
    DeviceLibrary::instance().vault().recall(m_backup, password);
    const bool opened = reader.open(m_backup, password);
    const bool hadPassword = !password.empty();
    OPENSSL_cleanse(&password[0], password.size());
    if (opened)
        return true;
    LibraryLog::write("restore: %s: %s", m_backup.c_str(), reader.errorText().c_str());
    // For an encrypted backup, a remembered password that failed means a wrong password; no
    // password at all means the backup needs one.
    if (reader.isEncrypted())
        return run.fail(hadPassword ? DEVT_ERR_WRONG_PASSWORD : DEVT_ERR_ENCRYPTED_BACKUP);
    return run.fail(DEVT_ERR_BAD_BACKUP);
}

// The domains of the asked apps that the backup holds; with no app asked, those of every
// app the backup holds that the device has installed.
std::vector<std::string> RestoreJob::domainsToRestore(TaskRun& run, const BackupReader& reader)
{
    const DeviceFacts facts = m_device->facts();
    const std::vector<std::string> held = reader.domains();
    std::vector<std::string> domains;
    bool skippedApp = false;
    for (const ChatApp* app : AppDomains::ofMask(m_apps)) {
        for (const std::string& domain : AppDomains::domainsOf(*app)) {
            // Domains the backup does not hold are skipped without an error.
            if (std::find(held.begin(), held.end(), domain) == held.end())
                continue;
            if (!facts.isInstalled(app->bundleId)) {
                // Recorded so that an empty result is reported as an app not installed rather than
                // as missing data.
                skippedApp = true;
                continue;
            }
            domains.push_back(domain);
        }
    }
    if (domains.empty()) {
        LibraryLog::write("restore: %s holds no data of the asked apps", m_backup.c_str());
        run.fail(skippedApp ? DEVT_ERR_APP_NOT_INSTALLED : DEVT_ERR_NO_APP_DATA);
    }
    return domains;
}

bool RestoreJob::checkChatDatabases(TaskRun& run, BackupReader& reader, const std::vector<std::string>& domains)
{
    for (const ChatApp* app : AppDomains::ofMask(m_apps)) {
        // Only apps whose group domain is being restored have their database checked.
        if (std::find(domains.begin(), domains.end(), app->groupDomain) == domains.end())
            continue;
        const ChatDatabaseState state =
            reader.checkChatDatabase(app->bundleId, [&run] { return !run.isInterrupted(); });
        // Interruption is checked before the state, which means nothing for a check that was cut
        // short; the run stops rather than fails.
        if (run.isInterrupted())
            return run.stop();
        if (state == ChatDatabaseState::Sound || state == ChatDatabaseState::Absent)
            continue;
        // SQLite finds it sound: the app on the phone reads its own version.
        if (state == ChatDatabaseState::UnknownVersion) {
            LibraryLog::write("restore: %s: %s", m_backup.c_str(), reader.errorText().c_str());
            continue;
        }
        LibraryLog::write("restore: %s: %s", m_backup.c_str(), reader.errorText().c_str());
        return run.fail(failureOf(state));
    }
    return true;
}

bool RestoreJob::listEntries(TaskRun& run, const BackupReader& reader, const std::vector<std::string>& domains,
                             std::vector<BackupEntry>& entries)
{
    std::set<QString> targets;
    for (const std::string& domain : domains) {
        for (BackupEntry& entry : reader.entries(domain)) {
            // Links and paths leaving their domain are skipped rather than failing the restore.
            if (entry.kind == BackupEntryKind::Link || !RestorePaths::staysInside(entry.relativePath))
                continue;
            // Two rows of one file (one path, or "a/./b" beside "a/b") would put the
            // later one's bytes where the other's were checked.
            const QString target = QDir::cleanPath(QString::fromStdString(entry.domain + "/" + entry.relativePath));
            if (!targets.insert(target).second) {
                LibraryLog::write("restore: %s: %s/%s is listed twice", m_backup.c_str(), entry.domain.c_str(),
                                  entry.relativePath.c_str());
                return run.fail(DEVT_ERR_BAD_BACKUP);
            }
            entries.push_back(std::move(entry));
        }
    }
    return true;
}

bool RestoreJob::unpack(TaskRun& run, BackupReader& reader, const std::vector<std::string>& domains,
                        const std::vector<BackupEntry>& entries)
{
    const QDir staging(QString::fromStdString(stagingFolder()));
    // A staging folder left from an earlier run is cleared first, so no stale file mixes in.
    if (!removeFolder(staging.path()) || !QDir().mkpath(staging.path()))
        return run.fail(DEVT_ERR_IO);
    for (const std::string& domain : domains)
        QDir().mkpath(staging.filePath(QString::fromStdString(domain)));
    const int total = int(entries.size());
    m_filesTotal = total;
    std::vector<std::string> unreadable;
    for (int i = 0; i < total; ++i) {
        // The product is taken in 64 bits because 9900 * i overflows an int once i passes about
        // 216,000.
        if (!run.checkpoint(int(int64_t(kFilesShare) * i / total), i))
            return false;
        const BackupEntry& entry = entries[size_t(i)];
        const QString target = staging.filePath(QString::fromStdString(entry.domain + "/" + entry.relativePath));
        // Folder entries are only made; for a file, the parent folder is made first, then the
        // reader writes it and may stop when interrupted.
        const bool ok = entry.kind == BackupEntryKind::Folder
            ? QDir().mkpath(target)
            : QDir().mkpath(QFileInfo(target).path())
                && reader.extract(entry, target.toStdString(), [&run] { return !run.isInterrupted(); });
        // A failure caused by interruption stops the run instead of failing it.
        if (!ok && run.isInterrupted())
            return run.stop();
        if (!ok) {
            LibraryLog::write("restore: %s/%s: %s", entry.domain.c_str(), entry.relativePath.c_str(),
                              reader.errorText().c_str());
            // The chat databases were found whole: this is a file their chats name. Each is named.
            if (!reader.extractFoundDamage())
                return run.fail(DEVT_ERR_IO);
            // Damage is recorded and the loop goes on, so the error names every damaged file, not
            // just the first.
            unreadable.push_back(entry.relativePath);
        }
        // A file the check read must hold exactly those bytes in staging, or the backup counts as
        // bad.
        if (reader.hasCheckedCopy(entry) && !reader.holdsCheckedBytes(entry, target.toStdString())) {
            LibraryLog::write("restore: %s/%s: the copy for the phone differs from what was checked",
                              entry.domain.c_str(), entry.relativePath.c_str());
            return run.fail(DEVT_ERR_BAD_BACKUP);
        }
    }
    if (unreadable.empty())
        return true;
    // The list is stored first; failing with DEVT_ERR_UNREADABLE_FILE keeps it.
    LibraryError::setUnreadable(std::move(unreadable));
    return run.fail(DEVT_ERR_UNREADABLE_FILE);
}

// Moves the device's current data of the domains aside, the unpacked data in, and drops
// the old data only when every domain is in place; a failure puts the old data back.
bool RestoreJob::swapIn(const std::vector<std::string>& domains)
{
    const QDir device(QString::fromStdString(m_device->folder()));
    const QDir staging(QString::fromStdString(stagingFolder()));
    const QDir previous(QString::fromStdString(previousFolder()));
    // The previous folder starts empty, so only this run's old data is put back on rollback.
    if (!removeFolder(previous.path()) || !QDir().mkpath(previous.path()))
        return false;
    std::vector<QString> moved;
    bool ok = true;
    for (const std::string& name : domains) {
        const QString domain = QString::fromStdString(name);
        // A domain new to the device has nothing to move aside.
        const bool existed = device.exists(domain);
        if (existed && !QDir().rename(device.filePath(domain), previous.filePath(domain))) {
            ok = false;
            break;
        }
        if (!QDir().rename(staging.filePath(domain), device.filePath(domain))) {
            // The failed domain is not in moved yet, so its old data is put back here.
            if (existed)
                QDir().rename(previous.filePath(domain), device.filePath(domain));
            ok = false;
            break;
        }
        moved.push_back(domain);
    }
    if (!ok) {
        // Each domain already swapped loses its new data and gets its old data back; a domain that
        // was absent before ends up absent again.
        for (const QString& domain : moved) {
            removeFolder(device.filePath(domain));
            QDir().rename(previous.filePath(domain), device.filePath(domain));
        }
        LibraryLog::write("restore to %s: the new data could not be put in place", m_device->udid().c_str());
    }
    // On success this drops the old data; after a rollback the folder is removed either way.
    removeFolder(previous.path());
    return ok;
}

std::string RestoreJob::stagingFolder() const
{
    // Hidden names inside the device's own folder keep staging beside the data it replaces, so
    // swapIn renames within that folder.
    return QDir(QString::fromStdString(m_device->folder())).filePath(QStringLiteral(".restore-incoming")).toStdString();
}

std::string RestoreJob::previousFolder() const
{
    return QDir(QString::fromStdString(m_device->folder())).filePath(QStringLiteral(".restore-previous")).toStdString();
}

} // namespace ravel
