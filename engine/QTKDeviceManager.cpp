/*
 * Starts the device library and keeps the device list in step with its monitor. The library's
 * callback runs on the monitor thread, skips Wi-Fi devices and only emits emitHandleDeviceEvent. A
 * queued connection delivers that signal on this object's thread, where a record is added,
 * refreshed or moved to m_removedDevices. A low-priority custom event deletes the removed records
 * later. The mutex guards both lists for readers on other threads, and utility commands share one
 * utility handle that is rebound to the target device on each call.
 */
#include "QTKDeviceManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutexLocker>

#include "MMLog.h"
#include "QFileUtil.h"
#include "QTKDeviceInfo.h"
#include "QTKProjectPath.h"

namespace {

// Posted at low priority, so that it comes after every event queued at the removal,
// the queued slots told of it among them.
const QEvent::Type kReleaseRemovedDevices = QEvent::Type(QEvent::registerEventType());

// Touches no list: it reads the id while the handle is live and passes id and handle to the queued
// signal. A departure sends a null handle, which the slot reads as a removal.
void mointorCallback(devt_device_private* device, devt_device_event_t event, void* context)
{
    if (!device || !context)
        return;
    const char* connectType = devt_get_connect_type(device);
    // Wi-Fi connections are never added or removed; a null connect type counts as not Wi-Fi.
    if (connectType && qstrcmp(connectType, "WIFI") == 0)
        return;
    auto* manager = static_cast<QTKDeviceManager*>(context);
    const QString id = QTKDeviceInfo::deviceIdOf(device);
    if (event == DEVT_DEVICE_ARRIVED)
        emit manager->emitHandleDeviceEvent(id, device);
    else if (event == DEVT_DEVICE_LEFT)
        emit manager->emitHandleDeviceEvent(id, nullptr);
}

void devt_log_callback(const char* text, void* /*context*/)
{
    if (text)
        MMLog("[UI] %s", text);
}

// Takes the path by value because formatPath changes it in place.
QByteArray formattedUtf8(QString path)
{
    QTKProjectPath::formatPath(path);
    return path.toUtf8();
}

} // namespace

QTKDeviceManager::QTKDeviceManager(QObject* parent)
    : QObject(parent)
{
    InitDeviceObj();
    // Queued, so the list changes on this object's thread even though the signal comes from the
    // monitor thread.
    connect(this, &QTKDeviceManager::emitHandleDeviceEvent, this, &QTKDeviceManager::handleDeviceMonitorEvent,
            Qt::QueuedConnection);
}

QTKDeviceManager::~QTKDeviceManager()
{
    // The library must not call back into a manager that is gone.
    stopListener();
    if (m_utility)
        devt_utility_release(m_utility);
    qDeleteAll(m_deviceList);
    qDeleteAll(m_removedDevices);
}

bool QTKDeviceManager::InitDeviceObj()
{
    const QString workFolder = QTKProjectPath::getTempSavePath() + QStringLiteral("/Device");
    // The device library keeps what it copies from a phone there; refused, the
    // library makes a folder of a unique name of its own.
    if (!QFileUtil::createPrivateDirectory(workFolder))
        MMLog("[UI] Device work folder refused: a part of its path is not the user's");
    // These byte arrays must outlive devt_init, because options holds only pointers into them.
    const QByteArray work = formattedUtf8(workFolder);
    const QByteArray appData = formattedUtf8(QTKProjectPath::getAppDataPath());

    // Set before devt_init so the library's start-up messages reach the log.
    devt_set_log_callback(devt_log_callback, nullptr, 0);
    devt_init_options options = {};
    options.work_folder = work.constData();
    options.app_data_folder = appData.constData();
    if (!devt_init(options)) {
        MMLog("[UI] Init Device Object Failed: %d", devt_get_last_error());
        return false;
    }
    return true;
}

void QTKDeviceManager::startListener()
{
    devt_monitor_start_listen(mointorCallback, this, 1, 3);
}

void QTKDeviceManager::stopListener()
{
    devt_monitor_stop_listen(this);
}

void QTKDeviceManager::handleDeviceMonitorEvent(QString id, void* device)
{
    // An empty id names no device and is dropped before any signal.
    if (id.isEmpty())
        return;
    if (!device) {
        removeDevice(id);
        // Sent after the record left the list but before it is deleted, so a receiver holding its
        // pointer can still read it.
        emit emitDeviceDisConnnect(id);
    } else {
        addDevice(static_cast<devt_device_private*>(device));
    }
    emit emitConnectDeviceChange();
}

void QTKDeviceManager::addDevice(devt_device_private* device)
{
    // A device seen again, matched by id or UDID, keeps its record and takes the new handle rather
    // than getting a second record.
    if (QTKDeviceInfo* known = getDeviceInfo(QTKDeviceInfo::deviceIdOf(device))) {
        known->refresh(device);
        return;
    }
    auto* info = new QTKDeviceInfo(device);
    {
        QMutexLocker lock(&m_mutex);
        m_deviceList.append(info);
    }
    MMLog("[UI] Connect Device,ECID: %s", qUtf8Printable(info->deviceECID()));
}

void QTKDeviceManager::removeDevice(const QString& id)
{
    MMLog("[UI] Disconnect Device,ecid: %s", qUtf8Printable(id));
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_deviceList.size(); ++i) {
        if (m_deviceList.at(i)->deviceECID() == id) {
            // Only the first removal of a batch posts the release event; later removals join the
            // pending list and are deleted by that same event.
            if (m_removedDevices.isEmpty())
                QCoreApplication::postEvent(this, new QEvent(kReleaseRemovedDevices), Qt::LowEventPriority);
            m_removedDevices.append(m_deviceList.takeAt(i));
            return;
        }
    }
}

bool QTKDeviceManager::event(QEvent* event)
{
    // The pending list is swapped out under the mutex and deleted after the lock is released.
    if (event->type() != kReleaseRemovedDevices)
        return QObject::event(event);
    QList<QTKDeviceInfo*> removed;
    {
        QMutexLocker lock(&m_mutex);
        removed.swap(m_removedDevices);
    }
    qDeleteAll(removed);
    return true;
}

QTKDeviceInfo* QTKDeviceManager::findDevice(const QString& id) const
{
    // By its id, or by the UDID a backup names it with, in either case.
    for (QTKDeviceInfo* info : m_deviceList) {
        // The UDID test skips an empty id, which would otherwise match a device with an empty
        // UDID.
        if (info->deviceECID() == id || (!id.isEmpty() && info->deviceUDID().compare(id, Qt::CaseInsensitive) == 0))
            return info;
    }
    return nullptr;
}

QTKDeviceInfo* QTKDeviceManager::getDeviceInfo(const QString& id)
{
    QMutexLocker lock(&m_mutex);
    return findDevice(id);
}

int QTKDeviceManager::getDeviceCount()
{
    QMutexLocker lock(&m_mutex);
    return m_deviceList.size();
}

QTKDeviceInfo* QTKDeviceManager::getDeviceInfo(int index)
{
    QMutexLocker lock(&m_mutex);
    // An index out of range gives null.
    return index >= 0 && index < m_deviceList.size() ? m_deviceList.at(index) : nullptr;
}

bool QTKDeviceManager::handleDeviceUtility(const QString& id, UtilityAction action, const char* label)
{
    QTKDeviceInfo* info = getDeviceInfo(id);
    devt_device_private* device = info ? info->deviceObject() : nullptr;
    // An unknown id, or a record without a handle, fails without a log line.
    if (!device)
        return false;
    // One utility handle serves every device: it is created on first use and then pointed at each
    // call's device.
    if (!m_utility)
        m_utility = devt_utility_new(device);
    else
        devt_utility_set_device(m_utility, device);
    const bool done = action(m_utility);
    if (done)
        MMLog("[UI] %s sucess: %s.", label, qUtf8Printable(id));
    else
        MMLog("[UI] %s failed: %s, errcode: %d.", label, qUtf8Printable(id), devt_get_last_error());
    return done;
}

bool QTKDeviceManager::rebootDevice(const QString& id)
{
    return handleDeviceUtility(id, devt_utility_reboot_device, "Reboot device");
}

bool QTKDeviceManager::shutdownDevice(const QString& id)
{
    return handleDeviceUtility(id, devt_utility_shutdown_device, "Shutdown device");
}

bool QTKDeviceManager::enterRecoveryMode(const QString& id)
{
    return handleDeviceUtility(id, devt_utility_enter_recovery_mode, "Enter recovery mode");
}

bool QTKDeviceManager::exitRecoveryMode(const QString& id)
{
    return handleDeviceUtility(id, devt_utility_exit_recovery_mode, "Exit recovery mode");
}

bool QTKDeviceManager::restartADB(const QString& id)
{
    return handleDeviceUtility(id, devt_utility_restart_adb, "Restart ADB service");
}
