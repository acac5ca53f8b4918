#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QTKDeviceInfo;
class QTKDeviceManager;

// The one device service the pages hold: forwards the device manager's signals and
// answers questions about a device named by its device id.
class QDeviceListenerObject : public QObject
{
    Q_OBJECT

public:
    explicit QDeviceListenerObject(QObject* parent = nullptr);
    ~QDeviceListenerObject() override;

    void startListener();
    void stopListener();

    QTKDeviceInfo* getDeviceByUDID(QString id);
    bool checkFMIIsAssociated(QString id);
    bool checkBackupEncryption(QString id);
    // TK_ENGINE::DeviceConnectState; DeviceStateUnknown when no device has the id.
    int getConnectState(QString id);
    bool getDeviceInstallApp(QString id, int app);
    bool getDeviceActivated(QString id);
    QStringList getDeviceInfoList();

signals:
    void emitDeviceStateChange();
    void emitDeviceDisConnnect(QString id);

private:
    void InitDeviceObj();

    QTKDeviceManager* m_manager = nullptr;
};
