#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include "ravel_device.h"

class QTKDeviceInfo;

// Starts the device library, follows the iOS devices arriving and leaving over USB and
// keeps one QTKDeviceInfo per connected device, named by its device id.
// The monitor thread only emits emitHandleDeviceEvent; the list changes on this object's
// thread under the mutex.
class QTKDeviceManager : public QObject
{
    Q_OBJECT

public:
    explicit QTKDeviceManager(QObject* parent = nullptr);
    ~QTKDeviceManager() override;

    bool InitDeviceObj();
    void startListener();
    void stopListener();

    void addDevice(devt_device_private* device);
    // The record leaves the list at once and is deleted only after the events queued by
    // then have been delivered, so that a page told of the removal can still read it.
    void removeDevice(const QString& id);

    QTKDeviceInfo* getDeviceInfo(const QString& id);
    int getDeviceCount();
    QTKDeviceInfo* getDeviceInfo(int index);

    bool rebootDevice(const QString& id);
    bool shutdownDevice(const QString& id);
    bool enterRecoveryMode(const QString& id);
    bool exitRecoveryMode(const QString& id);
    bool restartADB(const QString& id);

signals:
    void emitConnectDeviceChange();
    void emitDeviceDisConnnect(QString id);
    void emitHandleDeviceEvent(QString id, void* device);

public slots:
    void handleDeviceMonitorEvent(QString id, void* device);

protected:
    bool event(QEvent* event) override;

private:
    using UtilityAction = bool (*)(devt_utility_private*);
    bool handleDeviceUtility(const QString& id, UtilityAction action, const char* label);
    // The caller holds the mutex.
    QTKDeviceInfo* findDevice(const QString& id) const;

    QList<QTKDeviceInfo*> m_deviceList;
    QMutex m_mutex;
    devt_utility_private* m_utility = nullptr;
    QList<QTKDeviceInfo*> m_removedDevices; // left the list, not yet deleted
};
