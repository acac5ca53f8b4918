#pragma once

#include <QString>
#include <QtGlobal>

#include "ravel_device.h"

// One connected iOS device as the program sees it: the facts read from the device
// library when it is connected or refreshed, and questions asked of it on demand.
// Owned by QTKDeviceManager; the library handles it holds make it not copyable.
class QTKDeviceInfo
{
public:
    explicit QTKDeviceInfo(devt_device_private* device);
    ~QTKDeviceInfo();
    QTKDeviceInfo(const QTKDeviceInfo&) = delete;
    QTKDeviceInfo& operator=(const QTKDeviceInfo&) = delete;

    void InitInfo();
    void refresh(devt_device_private* device);

    devt_device_private* deviceObject() const { return m_device; }
    QString deviceUDID() const { return m_udid; }
    QString deviceName() const { return m_name; }
    QString osVersion() const { return m_osVersion; }
    QString brandName() const { return m_brandName; }
    QString deviceModel() const { return m_model; }
    QString deviceIMEI() const { return m_imei; }
    int connectType() const { return m_connectType; }
    int deviceStatus() const { return m_mode; }

    // The device id of the whole program: the ECID in lower-case hexadecimal, or the
    // UDID when the device has no ECID.
    QString deviceECID() const;
    // The same id read straight from a device handle, as the monitor events name it.
    static QString deviceIdOf(devt_device_private* device);

    bool isDeviceActivated();
    bool isAppInstalled(int app);
    bool isFindMyIphoneEnabled();
    bool isBackupEncrypted();
    // TK_ENGINE::DeviceConnectState: connected, locked or not trusted.
    int connectStatus();

private:
    static QString deviceIdText(quint64 ecid, const QString& udid);

    devt_device_private* m_device = nullptr;
    devt_backup_private* m_backupTask = nullptr;
    devt_info_private* m_info = nullptr;
    QString m_udid;
    QString m_name;
    QString m_model;
    QString m_imei;
    quint64 m_ecid = 0;
    QString m_osVersion;
    QString m_brandName;
    int m_connectType = 0;
    int m_mode = 0;
};
