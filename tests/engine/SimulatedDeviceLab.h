#pragma once

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include "ravel_device.h"

// A device lab of simulated iPhones in a temporary folder, made the library's lab, with
// the log switched on beside it. It also listens to the monitor itself, so that a test
// holds the handle of every device that was ever attached.
class SimulatedDeviceLab
{
public:
    SimulatedDeviceLab();
    ~SimulatedDeviceLab();

    // The temporary folder that holds the lab, the log and the work files.
    QString folder() const { return m_dir.path(); }

    // The facts of a plain USB iPhone in normal mode.
    static QJsonObject iPhone(const QString& udid, const QString& ecid);
    // An iPhone whose answers differ from the defaults of failed queries: not activated,
    // Find My on, only the app of this bundle id installed.
    static QJsonObject answeringIPhone(const QString& udid, const QString& ecid, const QString& installedApp);
    // Writes the device's folder with its device.json and lets the monitor read the lab.
    bool addDevice(const QJsonObject& facts);
    bool setFact(const QString& udid, const QString& key, const QJsonValue& value);
    // The lab itself: one folder per device.
    QString labFolder() const { return m_dir.path() + QStringLiteral("/lab"); }
    // Where the device keeps its apps' data, one folder per backup domain.
    QString deviceFolder(const QString& udid) const;
    devt_device_private* handle(const QString& udid) const;

    // The messages of the log, without their time stamps.
    QStringList logMessages() const;
    int logCount(const QString& message) const;

private:
    static void onMonitorEvent(devt_device_private* device, devt_device_event_t event, void* context);

    QTemporaryDir m_dir;
    mutable QMutex m_mutex;
    QHash<QString, devt_device_private*> m_handles;
};
