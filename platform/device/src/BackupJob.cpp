/*
 * Runs a backup of a simulated device. prepare checks the device, its UDID and the asked apps, and
 * holds the destination folder open by descriptor. run then waits for an unlock, asks for the
 * backup password if the device has one, and writes the apps' domain files into a hidden staging
 * folder inside the held folder. Only a finished staging folder is renamed over the device's
 * earlier backup; a failure or stop removes it instead. Progress climbs to kFilesShare while files
 * are copied, and the rest is left for finishing.
 */
#include "BackupJob.h"

#include <QDir>
#include <algorithm>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DeviceLibrary.h"
#include "DomainFiles.h"
#include "FolderRemoval.h"
#include "HeldFolder.h"
#include "LibraryError.h"
#include "LibraryLog.h"
#include "TaskRun.h"
#include "TransferTask.h"
#include "ravel_backup_archive.h"

namespace ravel {

namespace {

// Progress kept back for writing the manifest at the end.
constexpr int kFilesShare = 9900;
// Number of files handed to the writer in one call; a last, shorter batch is flushed after the
// loop.
constexpr std::size_t kFilesPerBatch = 256;

BackupDeviceInfo deviceInfoOf(const DeviceFacts& facts)
{
    BackupDeviceInfo info;
    info.udid = facts.udid;
    info.deviceName = facts.name;
    info.productType = facts.productType;
    info.productVersion = facts.iosVersion;
    info.serialNumber = facts.serialNumber;
    info.imei = facts.imei;
    info.phoneNumber = facts.phoneNumber;
    return info;
}

// The UDID names the backup folder: one plain name, nothing that climbs out of
// the folder or reaches elsewhere.
bool isUsableFolderName(const std::string& udid)
{
    // A leading dot rules out "." and "..", and any clash with the hidden staging and ".previous"
    // names built from the UDID.
    if (udid.empty() || udid.size() > 128 || udid.front() == '.')
        return false;
    return std::all_of(udid.begin(), udid.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'
            || c == '.';
    });
}

// Ends the run on a failure of the writer: a full disk has its own code, so that the
// user is told to make room rather than to try again.
bool failWriting(TaskRun& run, const BackupWriter& writer, const std::string& udid)
{
    LibraryLog::write("backup of %s: %s", udid.c_str(), writer.errorText().c_str());
    return run.fail(writer.isDiskFull() ? DEVT_ERR_NO_SPACE : DEVT_ERR_IO);
}

} // namespace

BackupJob::~BackupJob()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

std::shared_ptr<BackupJob> BackupJob::prepare(std::shared_ptr<SimDevice> device, const std::string& folder,
                                              int options, int appMask)
{
    if (!TransferTask::canStart(device.get(), folder))
        return nullptr;
    const DeviceFacts facts = device->facts();
    if (!isUsableFolderName(facts.udid)) {
        LibraryLog::write("backup refused: the device identifier \"%s\" cannot name a folder", facts.udid.c_str());
        LibraryError::set(DEVT_ERR_INVALID_ARGUMENT);
        return nullptr;
    }
    auto job = std::make_shared<BackupJob>();
    // Mask 0 backs up every installed app and quietly skips the others. A non-zero mask fails on
    // the first asked app that is missing; for example, mask 3 with only WhatsApp Business
    // installed fails on WhatsApp.
    for (const ChatApp* app : AppDomains::ofMask(appMask & DEVT_APP_ALL)) {
        if (facts.isInstalled(app->bundleId)) {
            job->m_apps.push_back(app);
        } else if (appMask != 0) {
            LibraryLog::write("backup of %s: %s is not installed", facts.udid.c_str(), app->name);
            LibraryError::set(DEVT_ERR_APP_NOT_INSTALLED);
            return nullptr;
        }
    }
    // Reached, for example, with mask 0 on a device that has none of the chat apps.
    if (job->m_apps.empty()) {
        LibraryError::set(DEVT_ERR_APP_NOT_INSTALLED);
        return nullptr;
    }
    // From here on, names are resolved against this descriptor, so renames and removals stay
    // inside this folder even if its path changes; the destructor closes it.
    job->m_folder = HeldFolder::make(folder);
    if (job->m_folder < 0) {
        LibraryLog::write("backup refused: the folder %s cannot be made or opened", folder.c_str());
        LibraryError::set(DEVT_ERR_IO);
        return nullptr;
    }
    job->m_device = std::move(device);
    job->m_target = QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(facts.udid)).toStdString();
    job->m_targetName = facts.udid;
    job->m_stagingName = "." + facts.udid + ".incomplete";
    job->m_keepPassword = (options & DEVT_BACKUP_KEEP_PASSWORD) != 0;
    return job;
}

void BackupJob::run(TaskRun& run)
{
    std::string password;
    // Each step ends the task itself when it returns false, and && skips the later steps.
    const bool ok = run.waitUnlocked() && askPassword(run, password) && write(run, password);
    if (!ok)
        FolderRemoval::removeTreeAt(m_folder, m_stagingName);
    else if (m_keepPassword && !password.empty())
        DeviceLibrary::instance().vault().remember(m_target, password);
    // The local copy is wiped whether or not it was kept; an empty string gives size 0, so nothing
    // is written.
    OPENSSL_cleanse(&password[0], password.size());
    run.finish(ok);
}

bool BackupJob::askPassword(TaskRun& run, std::string& password)
{
    const DeviceFacts facts = m_device->facts();
    if (!facts.backupPassword.isSet())
        return true;
    // A mistyped password is asked for again, a bounded number of times.
    for (int attempt = 1;; ++attempt) {
        // A null answer cancels the task as a stop, not as a failure.
        const char* given = run.event(DEVT_EVENT_NEED_PASSWORD);
        if (!given)
            return run.stop();
        // The previous attempt's text is wiped before it is overwritten.
        OPENSSL_cleanse(&password[0], password.size());
        password = given;
        if (facts.backupPassword.matches(password))
            return true;
        LibraryLog::write("backup of %s: the backup password is not correct (attempt %d)", facts.udid.c_str(), attempt);
        run.event(DEVT_EVENT_WRONG_PASSWORD);
        // With 10 attempts, the tenth wrong password still sends DEVT_EVENT_WRONG_PASSWORD, then
        // fails the task rather than asking again.
        if (attempt >= DEVT_BACKUP_PASSWORD_ATTEMPTS)
            return run.fail(DEVT_ERR_WRONG_PASSWORD);
    }
}

bool BackupJob::write(TaskRun& run, const std::string& password)
{
    const DeviceFacts facts = m_device->facts();
    const std::string deviceFolder = m_device->folder();
    std::vector<DomainFiles::Item> items;
    // Every file of every asked app is listed first, so that the total for progress is known
    // before copying starts.
    for (const ChatApp* app : m_apps) {
        for (const std::string& domain : AppDomains::domainsOf(*app)) {
            std::vector<DomainFiles::Item> files = DomainFiles::list(deviceFolder, domain);
            items.insert(items.end(), files.begin(), files.end());
        }
    }
    // Clears a staging folder left behind by an earlier run that did not finish.
    if (!FolderRemoval::removeTreeAt(m_folder, m_stagingName))
        return run.fail(DEVT_ERR_IO);
    // The writer opens by path: through the held folder's handle, whatever its path leads to by now.
    const std::string staging = HeldFolder::pathOf(m_folder) + "/" + m_stagingName;
    run.event(DEVT_EVENT_TRANSFERRING);

    BackupWriter writer;
    // The refusal is taken here, so it applies to this backup only.
    const SimDevice::DiskRefusal refusal = m_device->takeDiskRefusal();
    if (refusal.afterBytes >= 0)
        writer.refuseWritesAfter(std::uint64_t(refusal.afterBytes), refusal.systemError);
    const BackupDeviceInfo info = deviceInfoOf(facts);
    bool opened;
    if (password.empty()) {
        opened = writer.open(staging, info);
    } else {
        BackupEncryption encryption;
        encryption.password = password;
        encryption.passwordRounds = facts.backupPasswordRounds;
        opened = writer.openEncrypted(staging, info, encryption);
        // The password copy inside the encryption settings is wiped as soon as the writer has
        // opened.
        OPENSSL_cleanse(&encryption.password[0], encryption.password.size());
    }
    if (!opened)
        return failWriting(run, writer, facts.udid);
    for (const ChatApp* app : m_apps)
        writer.addApplication({app->bundleId, std::string(), std::string()});

    // Files are copied a batch at a time, several at once; a stop is honoured
    // within a file's copy as well.
    std::vector<BackupWriter::PathFile> batch;
    auto addBatch = [&] {
        const bool added = writer.addFilesFromPaths(batch, [&run] { return !run.isInterrupted(); });
        batch.clear();
        if (added)
            return true;
        if (run.isInterrupted())
            return run.stop();
        return failWriting(run, writer, facts.udid);
    };
    const int total = int(items.size());
    for (int i = 0; i < total; ++i) {
        // Scales files done into 0..kFilesShare; for example, file 50 of 200 gives 9900*50/200 =
        // 2475. The 64-bit product avoids overflow on large counts, and with no items the loop
        // never divides by zero.
        if (!run.checkpoint(int(int64_t(kFilesShare) * i / total), i))
            return false;
        const DomainFiles::Item& item = items[size_t(i)];
        if (!item.isFolder) {
            batch.push_back({item.domain, item.relativePath, item.sourcePath});
            if (batch.size() >= kFilesPerBatch && !addBatch())
                return false;
        } else if (!writer.addFolder(item.domain, item.relativePath)) {
            return failWriting(run, writer, facts.udid);
        }
    }
    // The remaining short batch is written, then progress reaches kFilesShare; finishing the
    // manifest and the commit take the last 100.
    if ((!batch.empty() && !addBatch()) || !run.checkpoint(kFilesShare, total))
        return false;
    if (!writer.finish())
        return failWriting(run, writer, facts.udid);
    // If the commit fails, the task fails with DEVT_ERR_IO, and run then removes the staging
    // folder.
    return commit() || run.fail(DEVT_ERR_IO);
}

// Puts the finished backup in place of an earlier one of the same device, by
// names inside the held folder.
bool BackupJob::commit()
{
    const std::string previous = m_stagingName + ".previous";
    FolderRemoval::removeTreeAt(m_folder, previous);
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW makes a symlink at the target name count as present, so the link itself
    // is moved aside rather than followed.
    const bool hadPrevious = ::fstatat(m_folder, m_targetName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (hadPrevious && ::renameat(m_folder, m_targetName.c_str(), m_folder, previous.c_str()) != 0)
        return false;
    // If the new backup cannot take the name, the earlier backup is renamed back, so the device
    // keeps its old backup.
    if (::renameat(m_folder, m_stagingName.c_str(), m_folder, m_targetName.c_str()) != 0) {
        if (hadPrevious)
            ::renameat(m_folder, previous.c_str(), m_folder, m_targetName.c_str());
        return false;
    }
    // The old backup is deleted only once the new one is in place.
    FolderRemoval::removeTreeAt(m_folder, previous);
    return true;
}

} // namespace ravel
