#pragma once

#include <QJsonObject>
#include <cstdint>
#include <set>
#include <string>

#include "PasswordHash.h"

namespace ravel {

// What one simulated iPhone says about itself, as its device.json gives it.
struct DeviceFacts
{
    std::string udid;
    uint64_t ecid = 0;
    std::string name;
    std::string productType;
    std::string iosVersion;
    std::string serialNumber;
    std::string phoneNumber;
    std::string imei;
    std::string brand;
    std::string mode;
    std::string connectType;
    bool connected = true;
    bool activated = true;
    bool findMy = false;
    bool trusted = true;
    bool locked = false;
    PasswordHash backupPassword;
    uint32_t backupPasswordRounds = 10000000; // key derivation rounds of its encrypted backups
    std::set<std::string> installedApps; // bundle ids
    int transferMillis = 0;

    // Reads a device.json object; false when it names no UDID. Without "installedApps"
    // the apps with a data folder in deviceFolder count as installed.
    static bool fromJson(const QJsonObject& object, const std::string& deviceFolder, DeviceFacts& facts);

    bool isInstalled(const char* bundleId) const { return installedApps.count(bundleId) > 0; }
    bool operator==(const DeviceFacts& other) const;
    bool operator!=(const DeviceFacts& other) const { return !(*this == other); }
};

} // namespace ravel
