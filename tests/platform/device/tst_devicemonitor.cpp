/*
 * Qt Test cases that drive the device library through its simulator. A TestLab holds one folder
 * per device, each with a device.json of facts, and a MonitorProbe is watched by a QSignalSpy
 * whose entries carry the UDID, the event code and the device handle. Most tests build their own
 * lab, then get a handle either from a started probe or through handleOf. They then query or
 * change the device with simulator calls or direct JSON edits, and check the events and last-error
 * codes that follow. initTestCase starts the library once, before any test runs.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "DeviceProbes.h"
#include "EventWait.h"
#include "TestLab.h"
#include "ravel_device.h"
#include "ravel_device_sim.h"

using ravel::fixtures::LabDevice;

namespace {

// Rewrites one key of a device's device.json behind the library's back; returns true only if the
// file opened and a non-empty document was written.
bool editDeviceJson(const QString& folder, const char* key, const QJsonValue& value)
{
    QFile file(QDir(folder).filePath(QStringLiteral("device.json")));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // If the current content does not parse, fromJson gives a null document whose object() is
    // empty, so the file ends up holding only the given key.
    QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    object.insert(QLatin1String(key), value);
    // Empties the file before writing, so no bytes of the old document remain after the new one.
    file.resize(0);
    return file.write(QJsonDocument(object).toJson()) > 0;
}

// Waits for the next event of the probe for that device and returns its code.
int nextEvent(QSignalSpy& spy, const QString& udid)
{
    // Events of other UDIDs taken from the spy are dropped, not kept for a later call.
    for (;;) {
        while (!spy.isEmpty()) {
            const QList<QVariant> args = spy.takeFirst();
            if (args.at(0).toString() == udid)
                return args.at(1).toInt();
        }
        // Returns -1 when no matching event arrives before EventWait::kDeadlineMs; a deadline that
        // passes ends the loop.
        if (!spy.wait(EventWait::kDeadlineMs))
            return -1;
    }
}

} // namespace

// Each slot but initTestCase builds a fresh lab, so a device's folder and events exist only for
// that test.
class TestDeviceMonitor : public QObject
{
    Q_OBJECT

private:
    // The device handle the monitor last gave for a UDID.
    devt_device_private* handleOf(const QString& udid)
    {
        // A new probe is started for each call; the handle comes from the arrival the monitor
        // reports for a device already in the lab.
        MonitorProbe probe;
        QSignalSpy spy(&probe, &MonitorProbe::emitDeviceEvent);
        if (!probe.start())
            return nullptr;
        for (;;) {
            // The spy is scanned from the start without removing entries, so after each wait the
            // earlier non-matching events are checked again.
            for (const QList<QVariant>& args : spy) {
                if (args.at(0).toString() == udid)
                    return static_cast<devt_device_private*>(args.at(2).value<void*>());
            }
            // Gives nullptr if the UDID never shows up within one wait's deadline.
            if (!spy.wait(EventWait::kDeadlineMs))
                return nullptr;
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestLab::startLibrary());
    }

    void arrivalAndRemovalOnTheMonitorThread()
    {
        TestLab lab;
        QVERIFY(lab.addDevice(QStringLiteral("first"), TestLab::iphone(QStringLiteral("UDID-FIRST"))));
        MonitorProbe probe;
        QSignalSpy spy(&probe, &MonitorProbe::emitDeviceEvent);
        QVERIFY(probe.start());
        // A device present before start is reported as arrived once the probe starts.
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-FIRST")), int(DEVT_DEVICE_ARRIVED));

        // A folder that appears is a device plugged in.
        QVERIFY(lab.addDevice(QStringLiteral("second"), TestLab::iphone(QStringLiteral("UDID-SECOND"))));
        // The rescan is what produces the second device's arrival here; the check below waits for
        // it.
        QVERIFY(devt_sim_rescan());
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-SECOND")), int(DEVT_DEVICE_ARRIVED));

        // Unplugging and plugging the same UDID gives a left and then an arrived event for that
        // UDID.
        QVERIFY(devt_sim_unplug("UDID-FIRST"));
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-FIRST")), int(DEVT_DEVICE_LEFT));
        QVERIFY(devt_sim_plug("UDID-FIRST"));
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-FIRST")), int(DEVT_DEVICE_ARRIVED));

        // A folder that goes is a device pulled out; its handle still answers its UDID.
        QVERIFY(QDir(lab.folderOf(QStringLiteral("second"))).removeRecursively());
        QVERIFY(devt_sim_rescan());
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-SECOND")), int(DEVT_DEVICE_LEFT));
        // The callbacks came from a thread other than the probe's own.
        QVERIFY(!probe.calledOnOwnThread());

        // After stop, an unplug must produce nothing: processEvents delivers anything already
        // posted, so an empty spy shows no callback followed the stop.
        probe.stop();
        QVERIFY(devt_sim_unplug("UDID-FIRST"));
        QCoreApplication::processEvents();
        QVERIFY(spy.isEmpty());
    }

    void handEditsAreNoticedWithoutAnyCall()
    {
        TestLab lab;
        QVERIFY(lab.addDevice(QStringLiteral("edited"), TestLab::iphone(QStringLiteral("UDID-EDITED"))));
        MonitorProbe probe;
        QSignalSpy spy(&probe, &MonitorProbe::emitDeviceEvent);
        QVERIFY(probe.start());
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-EDITED")), int(DEVT_DEVICE_ARRIVED));

        // The monitor polls the lab: a changed fact announces the device again.
        QVERIFY(editDeviceJson(lab.folderOf(QStringLiteral("edited")), "name", QStringLiteral("Renamed")));
        // Only the name changed, yet the same device is reported as arrived again.
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-EDITED")), int(DEVT_DEVICE_ARRIVED));
        // Setting connected to false in the file is read as the device leaving.
        QVERIFY(editDeviceJson(lab.folderOf(QStringLiteral("edited")), "connected", false));
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-EDITED")), int(DEVT_DEVICE_LEFT));
    }

    void renamingAnnouncesTheDeviceAgainBeforeTheCallReturns()
    {
        TestLab lab;
        QVERIFY(lab.addDevice(QStringLiteral("renamed"), TestLab::iphone(QStringLiteral("UDID-RENAMED"))));
        MonitorProbe probe;
        QSignalSpy spy(&probe, &MonitorProbe::emitDeviceEvent);
        QVERIFY(probe.start());
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-RENAMED")), int(DEVT_DEVICE_ARRIVED));

        QVERIFY(devt_sim_set_name("UDID-RENAMED", "Jonas’s iPhone"));
        // The probe's queued signal is already posted when the call returns.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!spy.isEmpty());
        // takeLast takes the newest announcement, the one after the rename; its handle must
        // already report the new name.
        const QList<QVariant> announced = spy.takeLast();
        QCOMPARE(announced.at(1).toInt(), int(DEVT_DEVICE_ARRIVED));
        auto* device = static_cast<devt_device_private*>(announced.at(2).value<void*>());
        devt_info_private* info = devt_info_new(device);
        QCOMPARE(QString::fromUtf8(devt_info_get_device_name(info)), QStringLiteral("Jonas’s iPhone"));
        devt_info_release(info);

        // A null name is refused with DEVT_ERR_INVALID_ARGUMENT, and an unknown UDID is refused
        // too.
        QVERIFY(!devt_sim_set_name("UDID-RENAMED", nullptr));
        QCOMPARE(devt_get_last_error(), int(DEVT_ERR_INVALID_ARGUMENT));
        QVERIFY(!devt_sim_set_name("UDID-NOBODY", "x"));
    }

    void everyFact()
    {
        TestLab lab;
        LabDevice::Facts facts = TestLab::iphone(QStringLiteral("00008110-001A2B3C4D5E801E"));
        // The ECID is given as a hexadecimal string and must come back as the same 64-bit number.
        facts.ecid = QStringLiteral("0x1A2B3C4D5E801E");
        facts.name = QStringLiteral("Mara's iPhone");
        facts.productType = QStringLiteral("iPhone15,3");
        facts.iosVersion = QStringLiteral("17.4.1");
        facts.imei = QStringLiteral("356789104523871");
        facts.brand = QStringLiteral("Apple");
        facts.connectType = QStringLiteral("WIFI");
        facts.activated = false;
        facts.findMy = true;
        QVERIFY(lab.addDevice(QStringLiteral("facts"), facts));
        devt_device_private* device = handleOf(facts.udid);
        QVERIFY(device);

        QCOMPARE(QString::fromUtf8(devt_get_device_unique_id(device)), facts.udid);
        QCOMPARE(QString::fromUtf8(devt_get_connect_type(device)), QStringLiteral("WIFI"));
        // The mode is not set in these facts, yet the device reports Normal.
        QCOMPARE(QString::fromUtf8(devt_get_current_mode(device)), QStringLiteral("Normal"));
        uint64_t ecid = 0;
        QVERIFY(devt_get_ios_ecid(device, &ecid));
        QCOMPARE(ecid, uint64_t(0x1A2B3C4D5E801EULL));

        devt_info_private* info = devt_info_new(device);
        QVERIFY(info);
        QCOMPARE(QString::fromUtf8(devt_info_get_device_name(info)), facts.name);
        QCOMPARE(QString::fromUtf8(devt_info_get_device_model(info)), facts.productType);
        QCOMPARE(QString::fromUtf8(devt_info_get_brand_name(info)), facts.brand);
        QCOMPARE(QString::fromUtf8(devt_info_get_os_version(info)), facts.iosVersion);
        QCOMPARE(QString::fromUtf8(devt_info_get_ios_imei_number(info)), facts.imei);
        // Starts as true so that a false result proves the call wrote the flag; the find-my check
        // below reuses it and expects true.
        bool flag = true;
        QVERIFY(devt_info_is_device_activated(info, &flag));
        QVERIFY(!flag);
        QVERIFY(devt_info_get_ios_fmiz_asssociated(info, &flag));
        QVERIFY(flag);
        QVERIFY(devt_info_set_device(info, device));

        // Starts as true so the first check proves the call wrote false.
        bool encrypted = true;
        QVERIFY(devt_backup_will_backup_encrypted(device, &encrypted));
        QVERIFY(!encrypted);
        QVERIFY(devt_sim_set_backup_password(facts.udid.toUtf8().constData(), "opal"));
        QVERIFY(devt_backup_will_backup_encrypted(device, &encrypted));
        QVERIFY(encrypted);
        // Setting a backup password turns encryption on, yet the password text does not appear in
        // device.json.
        QVERIFY(!TestLab::readFile(lab.folderOf(QStringLiteral("facts")) + QStringLiteral("/device.json")).contains("opal"));

        devt_backup_private* task = devt_backup_new(device);
        bool installed = false;
        // For this lab phone the first app is reported installed and the second is not.
        QVERIFY(devt_backup_check_app_exist(task, DEVT_APP_WHATSAPP, &installed));
        QVERIFY(installed);
        QVERIFY(devt_backup_check_app_exist(task, DEVT_APP_LINE, &installed));
        QVERIFY(!installed);
        devt_backup_release(task);

        // A device that left keeps its facts, but no longer answers questions.
        QVERIFY(devt_sim_unplug(facts.udid.toUtf8().constData()));
        // After the unplug the handle still answers its UDID, while the info query fails with
        // DEVT_ERR_NOT_CONNECTED.
        QCOMPARE(QString::fromUtf8(devt_get_device_unique_id(device)), facts.udid);
        QVERIFY(!devt_info_is_device_activated(info, &flag));
        QCOMPARE(devt_get_last_error(), DEVT_ERR_NOT_CONNECTED);
        devt_info_release(info);
    }

    void deviceWithoutEcidLeavesTheCallersValue()
    {
        TestLab lab;
        QVERIFY(lab.addDevice(QStringLiteral("plain"), TestLab::iphone(QStringLiteral("UDID-NOECID"))));
        devt_device_private* device = handleOf(QStringLiteral("UDID-NOECID"));
        QVERIFY(device);
        uint64_t ecid = 0;
        // With no ECID in the facts the call fails and leaves the caller's variable as it was.
        QVERIFY(!devt_get_ios_ecid(device, &ecid));
        QCOMPARE(ecid, uint64_t(0));
    }

    void connectionState_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("error");
        QTest::newRow("usable") << false << true << "Normal" << int(DEVT_ERR_NONE);
        QTest::newRow("locked") << true << true << "Normal" << int(DEVT_ERR_DEVICE_LOCKED);
        QTest::newRow("not trusted") << false << false << "Normal" << int(DEVT_ERR_NOT_TRUSTED);
        // With both conditions present, locked is the error reported, so the lock is checked
        // before trust.
        QTest::newRow("locked and not trusted: unlock first") << true << false << "Normal" << int(DEVT_ERR_DEVICE_LOCKED);
        // A device in Recovery mode fails with DEVT_ERR_WRONG_MODE even when it is unlocked and
        // trusted.
        QTest::newRow("recovery mode") << false << true << "Recovery" << int(DEVT_ERR_WRONG_MODE);
    }

    void connectionState()
    {
        QFETCH(bool, locked);
        QFETCH(bool, trusted);
        QFETCH(QString, mode);
        QFETCH(int, error);
        TestLab lab;
        LabDevice::Facts facts = TestLab::iphone(QStringLiteral("UDID-STATE"));
        facts.mode = mode;
        QVERIFY(lab.addDevice(QStringLiteral("state"), facts));
        devt_device_private* device = handleOf(facts.udid);
        QVERIFY(device);
        QVERIFY(devt_sim_set_locked("UDID-STATE", locked));
        QVERIFY(devt_sim_set_trusted("UDID-STATE", trusted));
        // The connect test succeeds exactly when the row expects DEVT_ERR_NONE; the last error is
        // read only on failure.
        QCOMPARE(devt_test_connect_with_device(device), error == DEVT_ERR_NONE);
        if (error != DEVT_ERR_NONE)
            QCOMPARE(devt_get_last_error(), error);
    }

    void connectionStateFollowsHandEdits()
    {
        TestLab lab;
        QVERIFY(lab.addDevice(QStringLiteral("hand"), TestLab::iphone(QStringLiteral("UDID-HAND"))));
        devt_device_private* device = handleOf(QStringLiteral("UDID-HAND"));
        QVERIFY(device);
        QVERIFY(editDeviceJson(lab.folderOf(QStringLiteral("hand")), "locked", true));
        // The file edit reaches the library only through the monitor's polling, so the condition
        // is retried until it holds.
        WAIT_FOR(!devt_test_connect_with_device(device) && devt_get_last_error() == DEVT_ERR_DEVICE_LOCKED);
        QVERIFY(editDeviceJson(lab.folderOf(QStringLiteral("hand")), "locked", false));
        WAIT_FOR(devt_test_connect_with_device(device));
    }

    void unreadableDeviceJsonIsSkipped()
    {
        TestLab lab;
        QVERIFY(QDir().mkpath(lab.folderOf(QStringLiteral("broken"))));
        QFile broken(lab.folderOf(QStringLiteral("broken")) + QStringLiteral("/device.json"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // A JSON document cut off after its first key, which does not parse.
        broken.write("{ \"udid\": ");
        broken.close();
        QVERIFY(lab.addDevice(QStringLiteral("good"), TestLab::iphone(QStringLiteral("UDID-GOOD"))));
        MonitorProbe probe;
        QSignalSpy spy(&probe, &MonitorProbe::emitDeviceEvent);
        QVERIFY(probe.start());
        // The unreadable folder does not stop the good device from arriving.
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-GOOD")), int(DEVT_DEVICE_ARRIVED));
        // A rescan with nothing changed, and the broken folder still skipped, adds no event at
        // all.
        QVERIFY(devt_sim_rescan());
        QCoreApplication::processEvents();
        QVERIFY(spy.isEmpty());
    }

    void utilitiesChangeTheDevice()
    {
        TestLab lab;
        QVERIFY(lab.addDevice(QStringLiteral("util"), TestLab::iphone(QStringLiteral("UDID-UTIL"))));
        devt_device_private* device = handleOf(QStringLiteral("UDID-UTIL"));
        QVERIFY(device);
        // A second probe, started after handleOf, again first reports the device as arrived.
        MonitorProbe probe;
        QSignalSpy spy(&probe, &MonitorProbe::emitDeviceEvent);
        QVERIFY(probe.start());
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-UTIL")), int(DEVT_DEVICE_ARRIVED));

        devt_utility_private* utility = devt_utility_new(device);
        QVERIFY(devt_utility_reboot_device(utility));
        // A reboot shows as the device leaving and then arriving again.
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-UTIL")), int(DEVT_DEVICE_LEFT));
        QCOMPARE(nextEvent(spy, QStringLiteral("UDID-UTIL")), int(DEVT_DEVICE_ARRIVED));
        QVERIFY(devt_utility_enter_recovery_mode(utility));
        QCOMPARE(QString::fromUtf8(devt_get_current_mode(device)), QStringLiteral("Recovery"));
        QVERIFY(devt_utility_exit_recovery_mode(utility));
        QCOMPARE(QString::fromUtf8(devt_get_current_mode(device)), QStringLiteral("Normal"));
        // Restarting adb is refused with DEVT_ERR_UNSUPPORTED on this device.
        QVERIFY(!devt_utility_restart_adb(utility));
        QCOMPARE(devt_get_last_error(), DEVT_ERR_UNSUPPORTED);
        // After shutdown the device no longer connects, and the last error is
        // DEVT_ERR_NOT_CONNECTED.
        QVERIFY(devt_utility_shutdown_device(utility));
        QVERIFY(!devt_test_connect_with_device(device));
        QCOMPARE(devt_get_last_error(), DEVT_ERR_NOT_CONNECTED);
        devt_utility_release(utility);
    }
};

// Runs the tests with a QCoreApplication, which the spies' waits and processEvents need; the moc
// include supplies the code for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDeviceMonitor)
#include "tst_devicemonitor.moc"
