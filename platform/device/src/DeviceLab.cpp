/*
 * Keeps the lab's devices in step with its folder. readFolder parses each sub-folder holding a
 * device.json into facts keyed by UDID. scan then creates devices for new UDIDs, pushes fresh
 * facts and presence into every known device, and turns the differences into arrived and left
 * events. Devices are never dropped from the map, only marked absent. One mutex guards the folder,
 * the map and both sets, and the folder reading runs without it.
 */
#include "DeviceLab.h"

#include <QDir>

#include "DeviceJsonFile.h"
#include "LibraryLog.h"

namespace ravel {

void DeviceLab::setFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folder = folder;
    // A new lab folder may hold the same faulty folders again, so they are logged afresh.
    m_reportedFaults.clear();
}

std::string DeviceLab::folder() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_folder;
}

std::map<std::string, DeviceLab::Found> DeviceLab::readFolder()
{
    std::map<std::string, Found> found;
    const std::string labFolder = folder();
    if (labFolder.empty())
        return found;
    const QDir lab(QString::fromStdString(labFolder));
    // Sorted by name, so when two folders give the same UDID, the one whose name sorts first is
    // kept.
    const QStringList names = lab.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const std::string deviceFolder = lab.filePath(name).toStdString();
        const DeviceJsonFile file(deviceFolder);
        if (!file.exists())
            continue;
        QJsonObject object;
        Found entry;
        if (!file.read(object) || !DeviceFacts::fromJson(object, deviceFolder, entry.facts)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A faulty folder is logged once, until it reads fine again or the lab folder changes.
            if (m_reportedFaults.insert(deviceFolder).second)
                LibraryLog::write("device lab: %s/device.json is not readable or names no udid",
                                  deviceFolder.c_str());
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reportedFaults.erase(deviceFolder);
        }
        entry.folder = deviceFolder;
        const std::string udid = entry.facts.udid;
        if (!found.emplace(udid, std::move(entry)).second)
            LibraryLog::write("device lab: %s repeats the udid %s; the first folder counts",
                              deviceFolder.c_str(), udid.c_str());
    }
    return found;
}

std::vector<DeviceLab::Change> DeviceLab::scan()
{
    const std::map<std::string, Found> found = readFolder();
    std::vector<Change> changes;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [udid, entry] : found) {
        if (!m_devices.count(udid))
            m_devices.emplace(udid, std::make_shared<SimDevice>(entry.facts, entry.folder));
    }
    for (const auto& [udid, device] : m_devices) {
        const auto it = found.find(udid);
        const bool wasPresent = device->isPresent();
        // A device whose device.json says "connected": false counts as absent even though its
        // folder is there.
        const bool present = it != found.end() && it->second.facts.connected;
        const bool changed = it != found.end()
            ? device->update(it->second.facts, it->second.folder, present)
            : device->update(device->facts(), device->folder(), false);
        // A queued reappearance of a present device gives LEFT and then, if it is still present,
        // ARRIVED in the same scan.
        if (wasPresent && m_reappearing.erase(udid)) {
            changes.push_back({device, DEVT_DEVICE_LEFT});
            if (present)
                changes.push_back({device, DEVT_DEVICE_ARRIVED});
        } else if (wasPresent && !present) {
            changes.push_back({device, DEVT_DEVICE_LEFT});
        } else if (present && (changed || !wasPresent)) {
            // A device whose facts changed is announced again, so that callers read them anew.
            changes.push_back({device, DEVT_DEVICE_ARRIVED});
        }
    }
    // Reappearances not used in this scan are dropped, such as one queued for a device that was
    // absent.
    m_reappearing.clear();
    return changes;
}

void DeviceLab::queueReappearance(const std::shared_ptr<SimDevice>& device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reappearing.insert(device->udid());
}

std::shared_ptr<SimDevice> DeviceLab::find(const std::string& udid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_devices.find(udid);
    return it == m_devices.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<SimDevice>> DeviceLab::presentDevices() const
{
    std::vector<std::shared_ptr<SimDevice>> present;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_devices) {
        if (entry.second->isPresent())
            present.push_back(entry.second);
    }
    return present;
}

} // namespace ravel
