#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ravel_device.h"
#include "SimDevice.h"

namespace ravel {

// The device lab: a folder whose sub-folders are simulated iPhones, each with its
// device.json and its apps' data as backup domains. A scan compares the folder with what
// it held before and says which devices arrived and which left. Devices are kept by UDID
// for the life of the process, so their handles stay valid after they leave.
class DeviceLab
{
public:
    struct Change
    {
        std::shared_ptr<SimDevice> device;
        devt_device_event_t event;
    };

    void setFolder(const std::string& folder);
    std::string folder() const;

    std::vector<Change> scan();
    // A device that goes and comes back at the next scan, as after a restart.
    void queueReappearance(const std::shared_ptr<SimDevice>& device);

    std::shared_ptr<SimDevice> find(const std::string& udid) const;
    std::vector<std::shared_ptr<SimDevice>> presentDevices() const;

private:
    struct Found
    {
        DeviceFacts facts;
        std::string folder;
    };
    std::map<std::string, Found> readFolder();

    mutable std::mutex m_mutex;
    std::string m_folder;
    std::map<std::string, std::shared_ptr<SimDevice>> m_devices;
    std::set<std::string> m_reappearing;
    std::set<std::string> m_reportedFaults; // device folders already logged as unreadable
};

} // namespace ravel
