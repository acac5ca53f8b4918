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
    static constexpr const char* kWhatsAppDomain = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared";
    static constexpr const char* kBusinessDomain = "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared";

    SimulatedDeviceLab();
    ~SimulatedDeviceLab();

    QString folder() const { return m_dir.path(); }

    // The facts of a plain USB iPhone in normal mode.
    static QJsonObject iPhone(const QString& udid, const QString& ecid);
    // Writes the device's folder with its device.json and lets the monitor read the lab.
    bool addDevice(const QJsonObject& facts);
    bool setFact(const QString& udid, const QString& key, const QJsonValue& value);
    // A file of an app's data on the device, which a backup then carries.
    bool addAppFile(const QString& udid, const QString& domain, const QString& relativePath,
                    const QByteArray& bytes);
    devt_device_private* handle(const QString& udid) const;

    // The messages of the log, without their time stamps.
    QStringList logMessages() const;
    int logCount(const QString& message) const;

private:
    static void onMonitorEvent(devt_device_private* device, devt_device_event_t event, void* context);
    QString deviceFolder(const QString& udid) const;

    QTemporaryDir m_dir;
    mutable QMutex m_mutex;
    QHash<QString, devt_device_private*> m_handles;
};
