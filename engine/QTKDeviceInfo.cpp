/*
 * Wraps one device-library handle. InitInfo copies the device's id, connection type, mode, ECID
 * and descriptive strings into members, once at construction and again on each refresh with a new
 * handle. The is... queries ask the library afresh on every call. A failed query logs the
 * library's last error and returns a fixed default.
 */
#include "QTKDeviceInfo.h"

#include <QDebug>

#include "MMLog.h"
#include "QEngineDefine.h"

namespace {

// A null library string becomes an empty QString.
QString libraryText(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Matching is case-sensitive, and any other text, an empty one included, gives ConnectOther.
int connectTypeOf(const QString& text)
{
    if (text == QLatin1String("WIFI"))
        return TK_ENGINE::ConnectWiFi;
    if (text == QLatin1String("USB"))
        return TK_ENGINE::ConnectUSB;
    return TK_ENGINE::ConnectOther;
}

int modeOf(const QString& text)
{
    if (text == QLatin1String("Normal"))
        return TK_ENGINE::ModeNormal;
    if (text == QLatin1String("DFU"))
        return TK_ENGINE::ModeDFU;
    if (text == QLatin1String("Recovery"))
        return TK_ENGINE::ModeRecovery;
    return TK_ENGINE::ModeOther;
}

// The answer of a yes-or-no query, or its default with a log line when the library failed.
bool answerOr(bool queried, bool answer, bool fallback, const char* question)
{
    if (queried)
        return answer;
    MMLog("[UI] %s Failed: %d", question, devt_get_last_error());
    return fallback;
}

} // namespace

// A null handle leaves every member at its default.
QTKDeviceInfo::QTKDeviceInfo(devt_device_private* device)
    : m_device(device)
{
    InitInfo();
}

QTKDeviceInfo::~QTKDeviceInfo()
{
    if (m_info)
        devt_info_release(m_info);
    if (m_backupTask)
        devt_backup_release(m_backupTask);
}

void QTKDeviceInfo::InitInfo()
{
    // With no handle nothing is read, so refresh(nullptr) keeps the previous facts.
    if (!m_device)
        return;
    // One info handle lives as long as the object and is pointed at each new device handle instead
    // of being made again.
    if (!m_info)
        m_info = devt_info_new(m_device);
    else
        devt_info_set_device(m_info, m_device);

    qDebug() << "QTKDeviceInfo::InitInfo()---------->Start";
    m_udid = libraryText(devt_get_device_unique_id(m_device));
    m_connectType = connectTypeOf(libraryText(devt_get_connect_type(m_device)));
    m_mode = modeOf(libraryText(devt_get_current_mode(m_device)));
    uint64_t ecid = 0;
    // The result is not checked; if the ECID is not read it stays 0, and deviceECID then gives the
    // UDID.
    devt_get_ios_ecid(m_device, &ecid);
    m_ecid = ecid;
    m_name = libraryText(devt_info_get_device_name(m_info));
    m_model = libraryText(devt_info_get_device_model(m_info));
    m_brandName = libraryText(devt_info_get_brand_name(m_info));
    m_osVersion = libraryText(devt_info_get_os_version(m_info));
    m_imei = libraryText(devt_info_get_ios_imei_number(m_info));
    qDebug() << "QTKDeviceInfo::InitInfo()---------->END";
}

void QTKDeviceInfo::refresh(devt_device_private* device)
{
    m_device = device;
    InitInfo();
}

QString QTKDeviceInfo::deviceECID() const
{
    return deviceIdText(m_ecid, m_udid);
}

QString QTKDeviceInfo::deviceIdOf(devt_device_private* device)
{
    uint64_t ecid = 0;
    devt_get_ios_ecid(device, &ecid);
    // The UDID is read only when there is no ECID, since deviceIdText ignores it otherwise.
    return deviceIdText(ecid, ecid ? QString() : libraryText(devt_get_device_unique_id(device)));
}

QString QTKDeviceInfo::deviceIdText(quint64 ecid, const QString& udid)
{
    // Example: ECID 0x1A2B gives "1a2b"; ECID 0 gives the UDID, which may be empty.
    return ecid ? QString::number(ecid, 16) : udid;
}

bool QTKDeviceInfo::isDeviceActivated()
{
    bool activated = false;
    const bool queried = devt_info_is_device_activated(m_info, &activated);
    // If the query fails, the device is taken as activated.
    return answerOr(queried, activated, true, "Get Device Activated");
}

bool QTKDeviceInfo::isAppInstalled(int app)
{
    // The backup handle is rebound on each call because refresh may have replaced m_device since
    // it was made.
    if (!m_backupTask)
        m_backupTask = devt_backup_new(m_device);
    else
        devt_backup_set_device(m_backupTask, m_device);
    bool installed = false;
    const bool queried = devt_backup_check_app_exist(m_backupTask, app, &installed);
    return answerOr(queried, installed, false, "Get App is Installed");
}

bool QTKDeviceInfo::isFindMyIphoneEnabled()
{
    bool enabled = false;
    const bool queried = devt_info_get_ios_fmiz_asssociated(m_info, &enabled);
    return answerOr(queried, enabled, false, "Get Find My Iphone Enable");
}

bool QTKDeviceInfo::isBackupEncrypted()
{
    bool encrypted = false;
    const bool queried = devt_backup_will_backup_encrypted(m_device, &encrypted);
    return answerOr(queried, encrypted, false, "Get Backup Encrypted");
}

int QTKDeviceInfo::connectStatus()
{
    if (devt_test_connect_with_device(m_device))
        return TK_ENGINE::DeviceStateConnected;
    // Any failure other than a lock, an unknown one included, is reported as not trusted.
    return devt_get_last_error() == DEVT_ERR_DEVICE_LOCKED ? TK_ENGINE::DeviceStateLocked
                                                           : TK_ENGINE::DeviceStateNotTrusted;
}
