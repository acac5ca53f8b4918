/*
 * Wraps one QTKDeviceManager, made in the constructor and deleted in the destructor. It re-emits
 * the manager's connect-change and disconnect signals as this object's own signals. Each
 * per-device query looks the device up by id on every call and falls back to a fixed answer when
 * no device has that id.
 */
#include "QDeviceListenerObject.h"

#include "QEngineDefine.h"
#include "QTKDeviceInfo.h"
#include "QTKDeviceManager.h"

QDeviceListenerObject::QDeviceListenerObject(QObject* parent)
    : QObject(parent)
{
    InitDeviceObj();
}

QDeviceListenerObject::~QDeviceListenerObject()
{
    delete m_manager;
}

void QDeviceListenerObject::InitDeviceObj()
{
    // Signal-to-signal connections: each emission of the manager re-emits the matching signal of
    // this object with the same arguments, so pages connect here and never to the manager.
    m_manager = new QTKDeviceManager();
    connect(m_manager, &QTKDeviceManager::emitConnectDeviceChange, this,
            &QDeviceListenerObject::emitDeviceStateChange);
    connect(m_manager, &QTKDeviceManager::emitDeviceDisConnnect, this,
            &QDeviceListenerObject::emitDeviceDisConnnect);
}

void QDeviceListenerObject::startListener()
{
    m_manager->startListener();
}

void QDeviceListenerObject::stopListener()
{
    m_manager->stopListener();
}

QTKDeviceInfo* QDeviceListenerObject::getDeviceByUDID(QString id)
{
    return m_manager->getDeviceInfo(id);
}

bool QDeviceListenerObject::checkFMIIsAssociated(QString id)
{
    QTKDeviceInfo* device = getDeviceByUDID(id);
    return device ? device->isFindMyIphoneEnabled() : false;
}

bool QDeviceListenerObject::checkBackupEncryption(QString id)
{
    QTKDeviceInfo* device = getDeviceByUDID(id);
    return device ? device->isBackupEncrypted() : false;
}

int QDeviceListenerObject::getConnectState(QString id)
{
    QTKDeviceInfo* device = getDeviceByUDID(id);
    // Unknown covers both a missing device and any state other than the three listed, so callers
    // only ever see the four DeviceConnectState values.
    if (!device)
        return TK_ENGINE::DeviceStateUnknown;
    const int state = device->connectStatus();
    switch (state) {
    case TK_ENGINE::DeviceStateConnected:
    case TK_ENGINE::DeviceStateLocked:
    case TK_ENGINE::DeviceStateNotTrusted:
        return state;
    default:
        return TK_ENGINE::DeviceStateUnknown;
    }
}

bool QDeviceListenerObject::getDeviceInstallApp(QString id, int app)
{
    QTKDeviceInfo* device = getDeviceByUDID(id);
    return device ? device->isAppInstalled(app) : false;
}

bool QDeviceListenerObject::getDeviceActivated(QString id)
{
    QTKDeviceInfo* device = getDeviceByUDID(id);
    // An unknown id counts as activated, unlike the other checks, which answer false, so a missing
    // device is not reported as unactivated.
    return device ? device->isDeviceActivated() : true;
}

QStringList QDeviceListenerObject::getDeviceInfoList()
{
    QStringList ids;
    // Walks the manager's devices by index and skips a null entry, so the list can be shorter than
    // the count. Each entry is the device's ECID.
    const int count = m_manager->getDeviceCount();
    for (int i = 0; i < count; ++i) {
        if (QTKDeviceInfo* device = m_manager->getDeviceInfo(i))
            ids.append(device->deviceECID());
    }
    return ids;
}
