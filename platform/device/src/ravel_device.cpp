// The C interface of libRavelDevice over the simulated devices of the lab.

#include "ravel_device.h"

#include "BackupJob.h"
#include "DeviceHandles.h"
#include "DeviceLibrary.h"
#include "LibraryError.h"
#include "LibraryLog.h"
#include "RestoreJob.h"
#include "TaskRun.h"
#include "TextPool.h"

using ravel::DeviceFacts;
using ravel::DeviceLibrary;
using ravel::LibraryError;
using ravel::SimDevice;

namespace {

// Device handles are SimDevice pointers cast back. A null handle records DEVT_ERR_INVALID_ARGUMENT
// and still comes back null, so callers only test the result.
SimDevice* deviceOf(devt_device_private* device)
{
    if (!device)
        LibraryError::set(DEVT_ERR_INVALID_ARGUMENT);
    return reinterpret_cast<SimDevice*>(device);
}

// The field is chosen by member pointer; interning keeps the returned text valid after the facts
// change. A null device gives nullptr, with the error already set by deviceOf().
const char* factText(SimDevice* device, std::string DeviceFacts::*field)
{
    return device ? ravel::TextPool::intern(device->facts().*field) : nullptr;
}

const char* infoText(devt_info_private* info, std::string DeviceFacts::*field)
{
    // An info that holds no device counts as a bad argument, just like a null info.
    if (!info || !info->device) {
        LibraryError::set(DEVT_ERR_INVALID_ARGUMENT);
        return nullptr;
    }
    return factText(info->device.get(), field);
}

// A question the device answers only while it is attached.
bool askPresent(SimDevice* device, bool* answer, bool DeviceFacts::*field)
{
    if (!device || !answer)
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    // Only these yes/no questions need presence; the text getters answer from the facts even for
    // an absent device.
    if (!device->isPresent())
        return LibraryError::fail(DEVT_ERR_NOT_CONNECTED);
    *answer = device->facts().*field;
    return true;
}

// Utilities act on a device that answers; a locked one is fine.
SimDevice* utilityDevice(devt_utility_private* utility)
{
    if (!utility || !utility->device) {
        LibraryError::set(DEVT_ERR_INVALID_ARGUMENT);
        return nullptr;
    }
    // Any nonzero usable error is itself the code recorded.
    if (const int error = utility->device->usableError()) {
        LibraryError::set(error);
        return nullptr;
    }
    return utility->device.get();
}

bool setMode(devt_utility_private* utility, const char* mode)
{
    // Only presence is checked here, not usableError(). devt_utility_exit_recovery_mode() relies
    // on this alone, while entering recovery first passes utilityDevice().
    SimDevice* device = utility && utility->device ? utility->device.get() : nullptr;
    if (!device)
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    if (!device->isPresent())
        return LibraryError::fail(DEVT_ERR_NOT_CONNECTED);
    return DeviceLibrary::instance().setDeviceFlag(*device, "mode", QString::fromLatin1(mode));
}

} // namespace

extern "C" {

bool devt_set_log_callback(devt_log_callback_t callback, void* context, int /*level*/)
{
    // The level is ignored and the call always succeeds.
    ravel::LibraryLog::setCallback(callback, context);
    return true;
}

bool devt_init(devt_init_options options)
{
    // A null work folder is passed on as an empty string.
    return DeviceLibrary::instance().init(options.work_folder ? options.work_folder : "");
}

int devt_get_last_error(void)
{
    return LibraryError::last();
}

int devt_get_last_unreadable_file_count(void)
{
    return int(LibraryError::unreadable().size());
}

const char* devt_get_last_unreadable_file(int index)
{
    const std::vector<std::string>& paths = LibraryError::unreadable();
    // An index out of range gives nullptr without setting an error.
    return index >= 0 && size_t(index) < paths.size() ? paths[size_t(index)].c_str() : nullptr;
}

bool devt_monitor_start_listen(devt_monitor_callback_t callback, void* context, int /*usb_only*/,
                               int /*retry_count*/)
{
    if (!callback)
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    // A missing callback is reported before initialization is checked.
    if (!DeviceLibrary::instance().isInitialized())
        return LibraryError::fail(DEVT_ERR_NOT_INITIALIZED);
    return DeviceLibrary::instance().monitor().addListener(callback, context);
}

bool devt_monitor_stop_listen(void* context)
{
    // An unknown context makes removal fail, which records DEVT_ERR_INVALID_ARGUMENT.
    return DeviceLibrary::instance().monitor().removeListener(context) || LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
}

const char* devt_get_device_unique_id(devt_device_private* device)
{
    return factText(deviceOf(device), &DeviceFacts::udid);
}

const char* devt_get_connect_type(devt_device_private* device)
{
    return factText(deviceOf(device), &DeviceFacts::connectType);
}

const char* devt_get_current_mode(devt_device_private* device)
{
    return factText(deviceOf(device), &DeviceFacts::mode);
}

bool devt_get_ios_ecid(devt_device_private* device, uint64_t* ecid)
{
    SimDevice* sim = deviceOf(device);
    if (!sim || !ecid)
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    const uint64_t value = sim->facts().ecid;
    // An ecid of 0 is reported as unsupported, and *ecid is left unchanged.
    if (value == 0)
        return LibraryError::fail(DEVT_ERR_UNSUPPORTED);
    *ecid = value;
    return true;
}

bool devt_test_connect_with_device(devt_device_private* device)
{
    SimDevice* sim = deviceOf(device);
    if (!sim)
        return false;
    // This uses connectionError(), not usableError(), which the task and utility calls use.
    const int error = sim->connectionError();
    return error == DEVT_ERR_NONE || LibraryError::fail(error);
}

devt_info_private* devt_info_new(devt_device_private* device)
{
    if (!deviceOf(device))
        return nullptr;
    // The info keeps a shared reference to the device through fromHandle(); devt_info_release()
    // deletes it.
    return new devt_info_private{ravel::fromHandle(device)};
}

bool devt_info_set_device(devt_info_private* info, devt_device_private* device)
{
    if (!info || !deviceOf(device))
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    info->device = ravel::fromHandle(device);
    return true;
}

void devt_info_release(devt_info_private* info)
{
    delete info;
}

const char* devt_info_get_device_name(devt_info_private* info)
{
    return infoText(info, &DeviceFacts::name);
}

const char* devt_info_get_device_model(devt_info_private* info)
{
    return infoText(info, &DeviceFacts::productType);
}

const char* devt_info_get_brand_name(devt_info_private* info)
{
    return infoText(info, &DeviceFacts::brand);
}

const char* devt_info_get_os_version(devt_info_private* info)
{
    return infoText(info, &DeviceFacts::iosVersion);
}

const char* devt_info_get_ios_imei_number(devt_info_private* info)
{
    return infoText(info, &DeviceFacts::imei);
}

bool devt_info_is_device_activated(devt_info_private* info, bool* activated)
{
    // A null info becomes a null device, which askPresent() reports as a bad argument.
    return askPresent(info ? info->device.get() : nullptr, activated, &DeviceFacts::activated);
}

bool devt_info_get_ios_fmiz_asssociated(devt_info_private* info, bool* associated)
{
    return askPresent(info ? info->device.get() : nullptr, associated, &DeviceFacts::findMy);
}

devt_backup_private* devt_backup_new(devt_device_private* device)
{
    if (!deviceOf(device))
        return nullptr;
    return new devt_backup_private(ravel::fromHandle(device));
}

bool devt_backup_set_device(devt_backup_private* task, devt_device_private* device)
{
    if (!task || !deviceOf(device))
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    task->task.setDevice(ravel::fromHandle(device));
    return true;
}

void devt_backup_release(devt_backup_private* task)
{
    delete task;
}

bool devt_backup_check_app_exist(devt_backup_private* task, int app, bool* exists)
{
    if (!task || !exists)
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    // app selects one chat app by its bit; byBit() gives null for an unknown one.
    const ravel::ChatApp* chatApp = ravel::AppDomains::byBit(app);
    const std::shared_ptr<SimDevice> device = task->task.device();
    if (!chatApp || !device)
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    if (const int error = device->usableError())
        return LibraryError::fail(error);
    *exists = device->facts().isInstalled(chatApp->bundleId);
    return true;
}

bool devt_backup_will_backup_encrypted(devt_device_private* device, bool* encrypted)
{
    SimDevice* sim = deviceOf(device);
    if (!sim || !encrypted)
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    if (!sim->isPresent())
        return LibraryError::fail(DEVT_ERR_NOT_CONNECTED);
    *encrypted = sim->facts().backupPassword.isSet();
    return true;
}

bool devt_backup_interrupt_tast(devt_backup_private* task, int /*reserved*/)
{
    // This returns true even for a null task, and also when no job runs.
    if (task)
        task->task.interrupt();
    return true;
}

bool devt_backup_start_backup(devt_backup_private* task, const char* folder, int options, int app_mask,
                              devt_progress_callback_t progress, devt_event_callback_t event, void* context)
{
    if (!task || !folder)
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    const auto job = ravel::BackupJob::prepare(task->task.device(), folder, options, app_mask);
    // When prepare() gives no job, false is returned with no error set here.
    if (!job)
        return false;
    ravel::LibraryLog::write("backup of %s into %s started", task->task.device()->udid().c_str(), folder);
    // The lambda holds its own copy of job, so the prepared job lives as long as the thread's
    // function.
    return task->task.start([job](ravel::TaskRun& run) { job->run(run); }, progress, event, context);
}

// The reserved folder is ignored.
bool devt_backup_start_recovery(devt_backup_private* task, const char* folder, const char* /*reserved_folder*/,
                                int apps, devt_progress_callback_t progress, devt_event_callback_t event,
                                void* context)
{
    if (!task || !folder)
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    const auto job = ravel::RestoreJob::prepare(task->task.device(), folder, apps);
    if (!job)
        return false;
    ravel::LibraryLog::write("restore of %s onto %s started", folder, task->task.device()->udid().c_str());
    return task->task.start([job](ravel::TaskRun& run) { job->run(run); }, progress, event, context);
}

devt_utility_private* devt_utility_new(devt_device_private* device)
{
    if (!deviceOf(device))
        return nullptr;
    return new devt_utility_private{ravel::fromHandle(device)};
}

bool devt_utility_set_device(devt_utility_private* utility, devt_device_private* device)
{
    if (!utility || !deviceOf(device))
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    utility->device = ravel::fromHandle(device);
    return true;
}

void devt_utility_release(devt_utility_private* utility)
{
    delete utility;
}

bool devt_utility_reboot_device(devt_utility_private* utility)
{
    SimDevice* device = utilityDevice(utility);
    if (!device)
        return false;
    DeviceLibrary& library = DeviceLibrary::instance();
    // The device's reappearance is queued in the lab, then the monitor is synced right away.
    library.lab().queueReappearance(utility->device);
    library.monitor().sync();
    return true;
}

bool devt_utility_shutdown_device(devt_utility_private* utility)
{
    SimDevice* device = utilityDevice(utility);
    // A shutdown is the connected flag cleared, as devt_sim_unplug does.
    return device && DeviceLibrary::instance().setDeviceFlag(*device, "connected", false);
}

bool devt_utility_enter_recovery_mode(devt_utility_private* utility)
{
    // && stops at a device utilityDevice() rejects, with its error already set.
    return utilityDevice(utility) && setMode(utility, "Recovery");
}

bool devt_utility_exit_recovery_mode(devt_utility_private* utility)
{
    return setMode(utility, "Normal");
}

bool devt_utility_restart_adb(devt_utility_private* /*utility*/)
{
    // An iPhone has no Android debug bridge.
    return LibraryError::fail(DEVT_ERR_UNSUPPORTED);
}

} // extern "C"
