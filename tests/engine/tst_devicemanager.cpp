/*
 * Drives the device listener and manager against the simulated lab, checking which devices become
 * records, under which id, and which signals and log lines arrivals, fact changes and removals
 * produce. ListeningLab starts a listener with spies on its change and disconnect signals. Its
 * plug adds a device and waits for a new change signal, and leftIds lists the ids the disconnect
 * signal carried. Records are keyed by lowercase hex ECID, fall back to the UDID, and can also be
 * found by UDID in any case. DevicePage holds a record pointer and reads it from a queued slot, to
 * show that a leaving record outlives the disconnect signal.
 */
#include "EventWait.h"
#include "QDeviceListenerObject.h"
#include "QEngineDefine.h"
#include "QTKDeviceInfo.h"
#include "QTKDeviceManager.h"
#include "SimulatedDeviceLab.h"
#include "ravel_device_sim.h"

#include <QtTest>

namespace {

// A started listener over a lab of its own, with spies on both of its signals.
struct ListeningLab
{
    SimulatedDeviceLab lab;
    QDeviceListenerObject listener;
    // The spies are made after the listener, so they see every signal from startListener on.
    QSignalSpy changes{&listener, &QDeviceListenerObject::emitDeviceStateChange};
    QSignalSpy leaves{&listener, &QDeviceListenerObject::emitDeviceDisConnnect};

    ListeningLab() { listener.startListener(); }

    // Attaches a device and waits until the listener has told of it.
    bool plug(const QJsonObject& facts)
    {
        // Counting from the current total lets plug be called more than once per lab, and
        // EVENTUALLY polls until the listener reports the arrival.
        const int seen = changes.count();
        return lab.addDevice(facts) && EVENTUALLY(changes.count() > seen);
    }

    QStringList leftIds() const
    {
        QStringList ids;
        // Each disconnect emission carries the device id as its first argument.
        for (const QList<QVariant>& arguments : leaves)
            ids << arguments.at(0).toString();
        return ids;
    }
};

// A page that keeps the record of its device and reads it when told that it left,
// through a queued connection as the pages are wired.
class DevicePage : public QObject
{
    Q_OBJECT

public:
    // The record is looked up once, at construction. It stays null if the id is unknown, and the
    // slot then does nothing.
    DevicePage(QDeviceListenerObject* listener, const QString& id)
        : m_record(listener->getDeviceByUDID(id))
    {
        // The queued connection delays the slot until control returns to the event loop, after the
        // listener's emission and any later steps of the removal.
        connect(listener, &QDeviceListenerObject::emitDeviceDisConnnect, this, &DevicePage::onDeviceDisConnect,
                Qt::QueuedConnection);
    }

    QString nameSeenAtDisconnect;

public slots:
    // The name is read only when the departing id matches this page's record, so disconnects of
    // other devices are ignored.
    void onDeviceDisConnect(QString id)
    {
        if (m_record && m_record->deviceECID() == id)
            nameSeenAtDisconnect = m_record->deviceName();
    }

private:
    QTKDeviceInfo* m_record;
};

} // namespace

class TestDeviceManager : public QObject
{
    Q_OBJECT

private slots:
    void anArrivalOverUsbMakesOneRecordNamedByItsEcid()
    {
        ListeningLab devices;
        QVERIFY(devices.plug(SimulatedDeviceLab::iPhone("MGR-ARRIVE", "0x00C0FFEE")));
        // The ECID 0x00C0FFEE becomes the key c0ffee.
        QCOMPARE(devices.listener.getDeviceInfoList(), QStringList{"c0ffee"});
        QTKDeviceInfo* record = devices.listener.getDeviceByUDID("c0ffee");
        QVERIFY(record);
        QCOMPARE(record->deviceUDID(), QStringLiteral("MGR-ARRIVE"));
        // A backup names the device by its UDID, in either case.
        QCOMPARE(devices.listener.getDeviceByUDID("mgr-arrive"), record);
        QCOMPARE(devices.listener.getDeviceByUDID("MGR-ARRIVE"), record);
        QCOMPARE(devices.lab.logCount("[UI] Connect Device,ECID: c0ffee"), 1);

        // The library announces the device again when its facts change.
        QVERIFY(devices.lab.setFact("MGR-ARRIVE", "name", "Renamed"));
        // A changed fact brings a second change signal but reuses the same record. That record
        // gets the new name, and no second connect line is logged.
        WAIT_FOR_COMPARE(devices.changes.count(), 2);
        QCOMPARE(devices.listener.getDeviceInfoList(), QStringList{"c0ffee"});
        QCOMPARE(devices.listener.getDeviceByUDID("c0ffee"), record);
        QCOMPARE(record->deviceName(), QStringLiteral("Renamed"));
        QCOMPARE(devices.lab.logCount("[UI] Connect Device,ECID: c0ffee"), 1);
    }

    void aDeviceWithoutEcidIsNamedByItsUdid()
    {
        ListeningLab devices;
        // An ECID of 0 keys the record by its UDID, and the disconnect signal then carries that
        // UDID.
        QVERIFY(devices.plug(SimulatedDeviceLab::iPhone("MGR-NO-ECID", "0")));
        QCOMPARE(devices.listener.getDeviceInfoList(), QStringList{"MGR-NO-ECID"});

        QVERIFY(devt_sim_unplug("MGR-NO-ECID"));
        WAIT_FOR_COMPARE(devices.leftIds(), QStringList{"MGR-NO-ECID"});
        QVERIFY(devices.listener.getDeviceInfoList().isEmpty());
    }

    void wifiDevicesAreIgnored()
    {
        ListeningLab devices;
        QJsonObject wifi = SimulatedDeviceLab::iPhone("MGR-WIFI", "0xA1");
        wifi.insert("connectType", "WIFI");
        // The Wi-Fi device is added without plug because no change signal is expected for it; the
        // count stays at one after the USB device arrives.
        QVERIFY(devices.lab.addDevice(wifi));
        QVERIFY(devices.plug(SimulatedDeviceLab::iPhone("MGR-USB", "0xB2")));
        QCOMPARE(devices.changes.count(), 1);
        QCOMPARE(devices.listener.getDeviceInfoList(), QStringList{"b2"});

        QVERIFY(devt_sim_unplug("MGR-WIFI"));
        QVERIFY(devt_sim_unplug("MGR-USB"));
        // Only the USB device is reported as leaving, and its removal adds exactly one more change
        // signal.
        WAIT_FOR_COMPARE(devices.leftIds(), QStringList{"b2"});
        QCOMPARE(devices.changes.count(), 2);
    }

    void aLeavingRecordStaysReadableForThePagesToldOfIt()
    {
        ListeningLab devices;
        QVERIFY(devices.plug(SimulatedDeviceLab::iPhone("MGR-LEAVE", "0xD4")));
        // The page looks up its record by the ECID key d4 before the device leaves.
        DevicePage page(&devices.listener, "d4");

        QStringList order;
        connect(&devices.listener, &QDeviceListenerObject::emitDeviceDisConnnect, this,
                [&](const QString& id) { order << "disconnect " + id; });
        connect(&devices.listener, &QDeviceListenerObject::emitDeviceStateChange, this, [&] { order << "change"; });
        QVERIFY(devt_sim_unplug("MGR-LEAVE"));
        WAIT_FOR_COMPARE(page.nameSeenAtDisconnect, QStringLiteral("Test iPhone"));
        // The disconnect signal comes before the change signal. The page reads the record only
        // after both, yet still gets its name, while the listener no longer lists it.
        QCOMPARE(order, (QStringList{"disconnect d4", "change"}));
        QVERIFY(!devices.listener.getDeviceByUDID("d4"));
        QCOMPARE(devices.lab.logCount("[UI] Disconnect Device,ecid: d4"), 1);
    }

    void theRemovalOfAnUnknownIdStillEmitsBothSignals()
    {
        SimulatedDeviceLab lab;
        QTKDeviceManager manager;
        QSignalSpy changes(&manager, &QTKDeviceManager::emitConnectDeviceChange);
        QSignalSpy leaves(&manager, &QTKDeviceManager::emitDeviceDisConnnect);
        // An id with no record still emits one disconnect and one change signal and logs the
        // disconnect.
        manager.handleDeviceMonitorEvent("feed", nullptr);
        QCOMPARE(leaves.count(), 1);
        QCOMPARE(leaves.at(0).at(0).toString(), QStringLiteral("feed"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(lab.logCount("[UI] Disconnect Device,ecid: feed"), 1);

        // An empty id is ignored entirely, and neither signal count moves.
        manager.handleDeviceMonitorEvent(QString(), nullptr);
        QCOMPARE(leaves.count(), 1);
        QCOMPARE(changes.count(), 1);
    }

    void anUnknownIdGetsTheDefaultAnswers()
    {
        SimulatedDeviceLab lab;
        QDeviceListenerObject listener;
        QVERIFY(!listener.getDeviceByUDID("abc"));
        // Without a record every answer is a default: the state is unknown, activated is true, and
        // the other checks are false.
        QCOMPARE(listener.getConnectState("abc"), int(TK_ENGINE::DeviceStateUnknown));
        QVERIFY(listener.getDeviceActivated("abc"));
        QVERIFY(!listener.checkFMIIsAssociated("abc"));
        QVERIFY(!listener.checkBackupEncryption("abc"));
        QVERIFY(!listener.getDeviceInstallApp("abc", Wat_Ui::WhatsApp));
    }

    void connectionStateFollowsTheTestConnection_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("state");
        QTest::newRow("usable") << false << true << int(TK_ENGINE::DeviceStateConnected);
        QTest::newRow("locked") << true << true << int(TK_ENGINE::DeviceStateLocked);
        QTest::newRow("not trusted") << false << false << int(TK_ENGINE::DeviceStateNotTrusted);
        // Locked takes precedence over not trusted.
        QTest::newRow("locked and not trusted") << true << false << int(TK_ENGINE::DeviceStateLocked);
    }

    void connectionStateFollowsTheTestConnection()
    {
        QFETCH(bool, locked);
        QFETCH(bool, trusted);
        ListeningLab devices;
        QVERIFY(devices.plug(SimulatedDeviceLab::iPhone("MGR-STATE", "0xE5")));
        // The lock and trust flags are set after arrival, so the state is read live from the
        // device rather than taken from facts gathered at plug time.
        QVERIFY(devt_sim_set_locked("MGR-STATE", locked));
        QVERIFY(devt_sim_set_trusted("MGR-STATE", trusted));
        QTEST(devices.listener.getConnectState("e5"), "state");
    }

    void questionsReachTheDeviceById()
    {
        ListeningLab devices;
        const QJsonObject facts = SimulatedDeviceLab::answeringIPhone("MGR-ASK", "0xF6", "jp.naver.line");
        // Only the app named in the fact set reads as installed, so asking for another app gives
        // false.
        QVERIFY(devices.plug(facts));
        QVERIFY(!devices.listener.getDeviceActivated("f6"));
        QVERIFY(devices.listener.checkFMIIsAssociated("f6"));
        QVERIFY(!devices.listener.checkBackupEncryption("f6"));
        QVERIFY(devices.listener.getDeviceInstallApp("f6", Wat_Ui::Line));
        QVERIFY(!devices.listener.getDeviceInstallApp("f6", Wat_Ui::Viber));
    }

    void devicesAreListedInOrderOfArrival()
    {
        SimulatedDeviceLab lab;
        QTKDeviceManager manager;
        QSignalSpy changes(&manager, &QTKDeviceManager::emitConnectDeviceChange);
        manager.startListener();
        // B arrives before A, and the list follows arrival order rather than ECID order.
        QVERIFY(lab.addDevice(SimulatedDeviceLab::iPhone("MGR-ORDER-B", "0x2")));
        QVERIFY(lab.addDevice(SimulatedDeviceLab::iPhone("MGR-ORDER-A", "0x1")));
        WAIT_FOR_COMPARE(changes.count(), 2);
        QCOMPARE(manager.getDeviceCount(), 2);
        QCOMPARE(manager.getDeviceInfo(0)->deviceECID(), QStringLiteral("2"));
        QCOMPARE(manager.getDeviceInfo(1)->deviceECID(), QStringLiteral("1"));
        // Indices outside 0 to count minus one, negative ones included, give null.
        QVERIFY(!manager.getDeviceInfo(2));
        QVERIFY(!manager.getDeviceInfo(-1));

        // Utilities act on a listed device only and log their outcome.
        QVERIFY(!manager.rebootDevice("unknown"));
        QVERIFY(manager.enterRecoveryMode("2"));
        QCOMPARE(lab.logCount("[UI] Enter recovery mode sucess: 2."), 1);
        QVERIFY(manager.exitRecoveryMode("2"));
        QCOMPARE(lab.logCount("[UI] Exit recovery mode sucess: 2."), 1);
        // The simulator reports an ADB restart as unsupported, so the call fails and logs that
        // error code.
        QVERIFY(!manager.restartADB("2"));
        QCOMPARE(lab.logCount(QStringLiteral("[UI] Restart ADB service failed: 2, errcode: %1.")
                                  .arg(DEVT_ERR_UNSUPPORTED)),
                 1);
    }

    void aStoppedListenerHearsNothingMore()
    {
        ListeningLab devices;
        QVERIFY(devices.plug(SimulatedDeviceLab::iPhone("MGR-STOP", "0x55")));
        // Once the listener is stopped, the unplug produces no signal and the record stays listed.
        devices.listener.stopListener();
        // The control call returns once the monitor has made its callbacks.
        QVERIFY(devt_sim_unplug("MGR-STOP"));
        // Processing pending events here means a late queued signal would be counted before the
        // checks.
        QCoreApplication::processEvents();
        QCOMPARE(devices.changes.count(), 1);
        QCOMPARE(devices.listener.getDeviceInfoList(), QStringList{"55"});
    }

    void libraryTextIsLoggedAsItStands()
    {
        SimulatedDeviceLab lab;
        QTKDeviceManager manager;
        // The folder name holds printf-style conversion sequences, and the log line is expected to
        // carry them verbatim.
        const QString folder = lab.deviceFolder("bad 100%s%n");
        QVERIFY(QDir().mkpath(folder));
        QFile json(folder + "/device.json");
        QVERIFY(json.open(QIODevice::WriteOnly));
        // Malformed JSON makes the rescan log one line naming the device file.
        json.write("{ not json");
        json.close();
        QVERIFY(devt_sim_rescan());
        QCOMPARE(lab.logMessages().filter("[UI] device lab: " + folder + "/device.json").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDeviceManager)
#include "tst_devicemanager.moc"
