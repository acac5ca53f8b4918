/*
 * Test probes that take the device library's callbacks and repost each one as a queued call to the
 * probe's own thread, so tests read events and progress there, in order. MonitorProbe wraps the
 * device monitor's listening. TaskProbe hears a backup or restore task: it records events and
 * progress, answers the password request from a mutex-guarded copy, and captures failure details
 * while still inside the callback. Each callback also notes whether it ran on the probe's own
 * thread.
 */
#include "DeviceProbes.h"
#include "EventWait.h"

#include <QMetaObject>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "ravel_device_sim.h"

MonitorProbe::~MonitorProbe()
{
    stop();
}

bool MonitorProbe::start()
{
    // The probe itself is the callback's context, so it must outlive the listening; the destructor
    // calls stop for that.
    m_listening = devt_monitor_start_listen(&MonitorProbe::callback, this, 1, 3);
    return m_listening;
}

void MonitorProbe::stop()
{
    if (m_listening)
        devt_monitor_stop_listen(this);
    m_listening = false;
}

QHash<QString, devt_device_private*> MonitorProbe::announced(int count)
{
    MonitorProbe probe;
    QSignalSpy spy(&probe, &MonitorProbe::emitDeviceEvent);
    QHash<QString, devt_device_private*> devices;
    // Callers compare how many devices arrived; a time-out shows there.
    if (probe.start())
        static_cast<void>(EVENTUALLY(spy.count() >= count));
    for (const QList<QVariant>& args : spy)
        devices.insert(args.at(0).toString(), static_cast<devt_device_private*>(args.at(2).value<void*>()));
    return devices;
}

void MonitorProbe::callback(devt_device_private* device, devt_device_event_t event, void* context)
{
    auto* probe = static_cast<MonitorProbe*>(context);
    if (QThread::currentThread() == probe->thread())
        probe->m_onOwnThread = true;
    const QString udid = QString::fromUtf8(devt_get_device_unique_id(device));
    const int code = event;
    // The UDID is read here, on the callback's thread, and copied into the lambda; the event code
    // and device handle travel by value.
    QMetaObject::invokeMethod(
        probe, [probe, udid, code, device] { emit probe->emitDeviceEvent(udid, code, device); }, Qt::QueuedConnection);
}

void TaskProbe::setPassword(const QByteArray& password)
{
    QMutexLocker lock(&m_mutex);
    m_password = password;
}

bool TaskProbe::waitForEnd()
{
    // Only the last recorded event is checked, so an end followed by any other event does not
    // count as ended.
    const auto ended = [this] {
        return !m_events.isEmpty() && (m_events.last() == DEVT_EVENT_FINISHED || m_events.last() == DEVT_EVENT_STOPPED
                                       || m_events.last() == DEVT_EVENT_FAILED);
    };
    QSignalSpy spy(this, &TaskProbe::emitEvent);
    while (!ended()) {
        // The wait runs the event loop, which delivers the queued appends to m_events; each pass
        // gets the full deadline afresh, so the whole wait can exceed one deadline.
        if (!spy.wait(EventWait::kDeadlineMs))
            return false;
    }
    return true;
}

bool TaskProbe::startHeldAt(const char* udid, int percent, const std::function<bool()>& start)
{
    // Progress threshold in the library's units: with percent 50 the task must report at least
    // half of DEVT_PROGRESS_MAX.
    const int held = percent * DEVT_PROGRESS_MAX / 100;
    // Short-circuits, so start is never called when the hold cannot be set.
    return devt_sim_hold_at(udid, percent) && start()
        && EVENTUALLY(!m_progress.isEmpty() && m_progress.last() >= held);
}

bool TaskProbe::runBackup(devt_device_private* device, const QString& folder, int apps, int options)
{
    devt_backup_private* task = devt_backup_new(device);
    const bool ok = devt_backup_start_backup(task, folder.toUtf8().constData(), options, apps, &progressCallback,
                                             &eventCallback, this)
        && waitForEnd();
    // The task is released whether or not it started, and only after waitForEnd has returned.
    devt_backup_release(task);
    return ok;
}

void TaskProbe::progressCallback(int value, int, void* context)
{
    auto* probe = static_cast<TaskProbe*>(context);
    if (QThread::currentThread() == probe->thread())
        probe->m_onOwnThread = true;
    QMetaObject::invokeMethod(
        probe,
        [probe, value] {
            probe->m_progress.append(value);
            emit probe->emitProgress(value);
        },
        Qt::QueuedConnection);
}

const char* TaskProbe::eventCallback(int code, void* context)
{
    auto* probe = static_cast<TaskProbe*>(context);
    if (QThread::currentThread() == probe->thread())
        probe->m_onOwnThread = true;
    if (code == DEVT_EVENT_FAILED) {
        // Read inside the callback, on the reporting thread, rather than later on the test's
        // thread.
        probe->m_failureError = devt_get_last_error();
        QMutexLocker locker(&probe->m_mutex);
        for (int i = 0; i < devt_get_last_unreadable_file_count(); ++i)
            probe->m_unreadableFiles.append(QString::fromUtf8(devt_get_last_unreadable_file(i)));
    }
    QMetaObject::invokeMethod(
        probe,
        [probe, code] {
            probe->m_events.append(code);
            emit probe->emitEvent(code);
        },
        Qt::QueuedConnection);
    // The device is unlocked before the callback returns, while the task is still waiting for the
    // unlock.
    if (code == DEVT_EVENT_WAIT_UNLOCK && !probe->m_unlockUdid.isEmpty())
        devt_sim_set_locked(probe->m_unlockUdid.constData(), false);
    if (code != DEVT_EVENT_NEED_PASSWORD)
        return nullptr;
    QMutexLocker lock(&probe->m_mutex);
    if (probe->m_password.isEmpty())
        return nullptr;
    // The answer is kept in a member so the returned pointer outlives this call; it stays valid
    // until the next password answer overwrites it.
    probe->m_answer = probe->m_password;
    return probe->m_answer.constData();
}

QStringList TaskProbe::unreadableFiles() const
{
    QMutexLocker locker(&m_mutex);
    return m_unreadableFiles;
}
