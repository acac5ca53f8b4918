// Control calls of the simulated devices, for tests and demonstrations.

#include "ravel_device_sim.h"

#include "DeviceLibrary.h"
#include "LibraryError.h"
#include "PasswordHash.h"

#include <QJsonArray>

using ravel::DeviceLibrary;
using ravel::LibraryError;
using ravel::SimDevice;

namespace {

std::shared_ptr<SimDevice> findDevice(const char* udid)
{
    // A null udid and an unknown one both give DEVT_ERR_INVALID_ARGUMENT.
    std::shared_ptr<SimDevice> device = udid ? DeviceLibrary::instance().findDevice(udid) : nullptr;
    if (!device)
        LibraryError::set(DEVT_ERR_INVALID_ARGUMENT);
    return device;
}

bool setFlag(const char* udid, const char* key, const QJsonValue& value)
{
    const std::shared_ptr<SimDevice> device = findDevice(udid);
    // Every flag goes through the library's setDeviceFlag() by key, with a JSON value; its result
    // is the call's result.
    return device && DeviceLibrary::instance().setDeviceFlag(*device, key, value);
}

bool setTrigger(const char* udid, SimDevice::Trigger trigger, int percent)
{
    const std::shared_ptr<SimDevice> device = findDevice(udid);
    if (!device)
        return false;
    // Triggers are set on the device directly, not through setDeviceFlag(). The percent is stored
    // unchecked and later matched by TaskRun against value / 100.
    device->setTrigger(trigger, percent);
    return true;
}

} // namespace

extern "C" {

bool devt_sim_set_lab(const char* folder)
{
    // A null folder is passed on as an empty string.
    return DeviceLibrary::instance().switchLab(folder ? folder : "");
}

bool devt_sim_rescan(void)
{
    // This always returns true.
    DeviceLibrary::instance().monitor().sync();
    return true;
}

bool devt_sim_plug(const char* udid)
{
    return setFlag(udid, "connected", true);
}

bool devt_sim_unplug(const char* udid)
{
    return setFlag(udid, "connected", false);
}

bool devt_sim_set_locked(const char* udid, bool locked)
{
    return setFlag(udid, "locked", locked);
}

bool devt_sim_set_trusted(const char* udid, bool trusted)
{
    return setFlag(udid, "trusted", trusted);
}

bool devt_sim_set_name(const char* udid, const char* name)
{
    if (!name)
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    return setFlag(udid, "name", QString::fromUtf8(name));
}

bool devt_sim_set_activated(const char* udid, bool activated)
{
    return setFlag(udid, "activated", activated);
}

bool devt_sim_set_find_my(const char* udid, bool on)
{
    return setFlag(udid, "findMy", on);
}

bool devt_sim_set_installed_apps(const char* udid, const char* const* bundle_ids, int count)
{
    // A count of 0 with null ids is allowed and sets an empty app list.
    if (count < 0 || (count > 0 && !bundle_ids))
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    QJsonArray apps;
    for (int i = 0; i < count; ++i) {
        // A null entry fails the whole call before any flag changes.
        if (!bundle_ids[i])
            return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
        apps.append(QString::fromUtf8(bundle_ids[i]));
    }
    return setFlag(udid, "installedApps", apps);
}

bool devt_sim_set_backup_password(const char* udid, const char* password)
{
    // A null or empty password clears the flag with a JSON null.
    if (!password || !*password)
        return setFlag(udid, "backupPassword", QJsonValue());
    const ravel::PasswordHash hash = ravel::PasswordHash::make(password);
    // A hash that could not be made fails with DEVT_ERR_IO, and the flag stays unchanged.
    return hash.isSet() ? setFlag(udid, "backupPassword", hash.toJson()) : LibraryError::fail(DEVT_ERR_IO);
}

bool devt_sim_fail_at(const char* udid, int percent)
{
    return setTrigger(udid, SimDevice::Trigger::Fail, percent);
}

bool devt_sim_lock_at(const char* udid, int percent)
{
    return setTrigger(udid, SimDevice::Trigger::Lock, percent);
}

bool devt_sim_hold_at(const char* udid, int percent)
{
    return setTrigger(udid, SimDevice::Trigger::Hold, percent);
}

bool devt_sim_release_hold(const char* udid)
{
    const std::shared_ptr<SimDevice> device = findDevice(udid);
    if (!device)
        return false;
    device->releaseHold();
    return true;
}

bool devt_sim_refuse_disk_writes(const char* udid, long long after_bytes, int error_number)
{
    // A negative after_bytes is accepted with any error_number; a value of 0 or more needs a
    // positive error number.
    if (after_bytes >= 0 && error_number <= 0)
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    const std::shared_ptr<SimDevice> device = findDevice(udid);
    if (!device)
        return false;
    device->setDiskRefusal({after_bytes, error_number});
    return true;
}

bool devt_sim_set_pace(const char* udid, int transfer_millis)
{
    const std::shared_ptr<SimDevice> device = findDevice(udid);
    if (!device)
        return false;
    // The value is stored unchecked; TaskRun skips pacing whenever the device's transferMillis()
    // is 0 or less.
    device->setPaceOverride(transfer_millis);
    return true;
}

} // extern "C"
