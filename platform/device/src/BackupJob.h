#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AppDomains.h"
#include "SimDevice.h"

namespace ravel {

class TaskRun;

// Backs up the data of some apps of a device into <folder>/<UDID>, a backup folder in the
// iPhone format, encrypted when the device has a backup password. The backup is written
// under a hidden name first and takes its real name only when it is complete. The folder
// is held open from the start and everything is written, renamed and removed inside it
// through that handle: a link put in place of a folder on its path sends nothing elsewhere.
class BackupJob
{
public:
    BackupJob() = default;
    ~BackupJob();
    BackupJob(const BackupJob&) = delete;
    BackupJob& operator=(const BackupJob&) = delete;

    // Checks what can be checked before the task starts; null with the error set.
    static std::shared_ptr<BackupJob> prepare(std::shared_ptr<SimDevice> device, const std::string& folder,
                                              int options, int appMask);
    void run(TaskRun& run);

private:
    bool askPassword(TaskRun& run, std::string& password);
    bool write(TaskRun& run, const std::string& password);
    bool commit();

    std::shared_ptr<SimDevice> m_device;
    std::vector<const ChatApp*> m_apps;
    int m_folder = -1;
    std::string m_target; // the path, for the password kept
    std::string m_targetName;
    std::string m_stagingName;
    bool m_keepPassword = false;
};

} // namespace ravel
