#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SimDevice.h"
#include "ravel_backup_archive.h"

namespace ravel {

class TaskRun;

// Replaces the data of some apps on a device with the data a backup folder holds for
// them. The backup's files are unpacked beside the device's data first and swapped in
// only when all of them are there, so a stopped or failed restore leaves the device as it was.
// The chat databases are unpacked from the private copies their check read.
class RestoreJob
{
public:
    static std::shared_ptr<RestoreJob> prepare(std::shared_ptr<SimDevice> device, const std::string& folder,
                                               int apps);
    void run(TaskRun& run);

private:
    bool restore(TaskRun& run);
    bool openBackup(TaskRun& run, BackupReader& reader);
    std::vector<std::string> domainsToRestore(TaskRun& run, const BackupReader& reader);
    // The chat database of each app whose chats are restored must open as that
    // app's database: a damaged one would replace the phone's chats with nothing.
    bool checkChatDatabases(TaskRun& run, BackupReader& reader, const std::vector<std::string>& domains);
    // The entries to unpack; a backup listing one file twice is damaged.
    bool listEntries(TaskRun& run, const BackupReader& reader, const std::vector<std::string>& domains,
                     std::vector<BackupEntry>& entries);
    // Writes entries into the staging folder; each file the check read must
    // arrive there as the bytes it read.
    bool unpack(TaskRun& run, BackupReader& reader, const std::vector<std::string>& domains,
                const std::vector<BackupEntry>& entries);
    bool swapIn(const std::vector<std::string>& domains);
    std::string stagingFolder() const;
    std::string previousFolder() const;

    std::shared_ptr<SimDevice> m_device;
    std::string m_backup;
    int m_apps = 0;
    int m_filesTotal = 0;
};

} // namespace ravel
