#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SimDevice.h"

namespace ravel {

class BackupReader;
class TaskRun;

// Replaces the data of some apps on a device with the data a backup folder holds for
// them. The backup's files are unpacked beside the device's data first and swapped in
// only when all of them are there, so a stopped or failed restore leaves the device as it was.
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
    bool unpack(TaskRun& run, BackupReader& reader, const std::vector<std::string>& domains);
    bool swapIn(const std::vector<std::string>& domains);
    std::string stagingFolder() const;
    std::string previousFolder() const;

    std::shared_ptr<SimDevice> m_device;
    std::string m_backup;
    int m_apps = 0;
    int m_filesTotal = 0;
};

} // namespace ravel
