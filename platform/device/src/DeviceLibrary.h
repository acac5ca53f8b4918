#pragma once

#include <QJsonValue>
#include <memory>
#include <string>

#include "DeviceLab.h"
#include "DeviceMonitor.h"
#include "PasswordVault.h"
#include "WorkFolder.h"

namespace ravel {

// The library's process-wide state: the lab, its monitor thread and the kept passwords.
class DeviceLibrary
{
public:
    static constexpr const char* kLabVariable = "PARLOWE_DEVICE_LAB";

    static DeviceLibrary& instance();

    // Takes the lab folder from the environment and starts the monitor thread.
    bool init(const std::string& workFolder);
    bool isInitialized() const { return m_initialized; }

    DeviceLab& lab() { return m_lab; }
    DeviceMonitor& monitor() { return m_monitor; }
    PasswordVault& vault() { return m_vault; }
    // The library's private folder inside the caller's work folder; empty before init.
    const std::string& workFolder() const { return m_workFolder.path(); }

    // The device with this UDID, reading the lab first when it is not known yet; or null.
    std::shared_ptr<SimDevice> findDevice(const std::string& udid);
    // Changes one key of the device's device.json and makes it take effect at once.
    bool setDeviceFlag(SimDevice& device, const char* key, const QJsonValue& value);
    bool switchLab(const std::string& folder);

private:
    DeviceLibrary();

    DeviceLab m_lab;
    PasswordVault m_vault;
    WorkFolder m_workFolder;
    DeviceMonitor m_monitor;
    bool m_initialized = false;
};

} // namespace ravel
