/*
 * Holds the library's single process-wide instance and routes lab changes through the monitor, so
 * that each change comes with a scan and its callbacks.
 */
#include "DeviceLibrary.h"

#include <QDir>

#include "DeviceJsonFile.h"
#include "LibraryError.h"
#include "LibraryLog.h"

namespace ravel {

DeviceLibrary& DeviceLibrary::instance()
{
    static DeviceLibrary library;
    return library;
}

// m_lab is declared before m_monitor, so the lab exists when the monitor takes its reference and
// outlives the monitor on destruction.
DeviceLibrary::DeviceLibrary()
    : m_monitor(m_lab)
{
}

bool DeviceLibrary::init(const std::string& workFolder)
{
    if (!workFolder.empty() && !m_workFolder.make(workFolder))
        return LibraryError::fail(DEVT_ERR_IO);
    const QString lab = qEnvironmentVariable(kLabVariable);
    const std::string labFolder = lab.isEmpty() ? std::string() : QDir(lab).absolutePath().toStdString();
    if (!labFolder.empty())
        LibraryLog::write("device lab: %s", labFolder.c_str());
    // The monitor is not running yet, so sync sets the folder and scans on this thread before
    // start.
    m_monitor.sync([this, labFolder] { m_lab.setFolder(labFolder); });
    m_monitor.start();
    m_initialized = true;
    return true;
}

std::shared_ptr<SimDevice> DeviceLibrary::findDevice(const std::string& udid)
{
    if (std::shared_ptr<SimDevice> device = m_lab.find(udid))
        return device;
    // Forces a scan, so that a device folder added since the last poll is found at once.
    m_monitor.sync();
    return m_lab.find(udid);
}

bool DeviceLibrary::setDeviceFlag(SimDevice& device, const char* key, const QJsonValue& value)
{
    if (!DeviceJsonFile(device.folder()).setValue(key, value))
        return LibraryError::fail(DEVT_ERR_IO);
    m_monitor.sync();
    return true;
}

bool DeviceLibrary::switchLab(const std::string& folder)
{
    const std::string labFolder = folder.empty() ? folder : QDir(QString::fromStdString(folder)).absolutePath().toStdString();
    // The folder change and the scan of the new folder happen in one pass, and devices of the old
    // lab are then reported as left.
    m_monitor.sync([this, labFolder] { m_lab.setFolder(labFolder); });
    return true;
}

} // namespace ravel
