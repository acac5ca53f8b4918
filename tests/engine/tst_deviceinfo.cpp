/*
 * Checks that a device record reads its facts from the simulated lab once, when it is made or
 * refreshed, and answers live questions by asking the device, falling back to defaults once the
 * device is gone. Each test builds its own lab, adds a device from a JSON fact set keyed by UDID,
 * and wraps the lab's handle in a QTKDeviceInfo. The ECID is expected as lowercase hex without
 * prefix or leading zeros. When the ECID is zero, the UDID is used as the id instead.
 */
#include "QEngineDefine.h"
#include "QTKDeviceInfo.h"
#include "SimulatedDeviceLab.h"
#include "ravel_device_sim.h"

#include <QtTest>

class TestDeviceInfo : public QObject
{
    Q_OBJECT

private slots:
    void readsTheFactsOfTheDevice()
    {
        SimulatedDeviceLab lab;
        QJsonObject facts = SimulatedDeviceLab::iPhone("INFO-FACTS", "0x001A2B3C4D5E6F70");
        facts.insert("name", QStringLiteral("Anna’s iPhone"));
        facts.insert("productType", "iPhone15,2");
        facts.insert("iosVersion", "17.4.1");
        facts.insert("imei", "356938035643809");
        QVERIFY(lab.addDevice(facts));

        QTKDeviceInfo info(lab.handle("INFO-FACTS"));
        QCOMPARE(info.deviceObject(), lab.handle("INFO-FACTS"));
        QCOMPARE(info.deviceUDID(), QStringLiteral("INFO-FACTS"));
        // The fact 0x001A2B3C4D5E6F70 is expected back as 1a2b3c4d5e6f70: the prefix and leading
        // zeros are dropped and the hex letters are lowercased.
        QCOMPARE(info.deviceECID(), QStringLiteral("1a2b3c4d5e6f70"));
        QCOMPARE(info.deviceName(), QStringLiteral("Anna’s iPhone"));
        QCOMPARE(info.deviceModel(), QStringLiteral("iPhone15,2"));
        QCOMPARE(info.osVersion(), QStringLiteral("17.4.1"));
        QCOMPARE(info.brandName(), QStringLiteral("Apple"));
        QCOMPARE(info.deviceIMEI(), QStringLiteral("356938035643809"));
        QCOMPARE(info.connectType(), int(TK_ENGINE::ConnectUSB));
        QCOMPARE(info.deviceStatus(), int(TK_ENGINE::ModeNormal));
        // The static lookup by handle must give the same id as a record built on that handle.
        QCOMPARE(QTKDeviceInfo::deviceIdOf(lab.handle("INFO-FACTS")), info.deviceECID());
    }

    void namesAndReadsTheConnection_data()
    {
        QTest::addColumn<QString>("ecid");
        QTest::addColumn<QString>("connectType");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("status");

        // An ECID of "0" counts as none, so the id falls back to the UDID INFO-ROW.
        QTest::newRow("no ECID: named by UDID") << "0" << "USB" << "Normal" << "INFO-ROW" << 1 << 1;
        QTest::newRow("Wi-Fi") << "0xFF" << "WIFI" << "Normal" << "ff" << 2 << 1;
        // The connection type is matched case by case: lowercase wifi gets type 0, the same as
        // Bluetooth in the last row.
        QTest::newRow("wifi in another case") << "0xFF" << "wifi" << "Normal" << "ff" << 0 << 1;
        // A decimal ECID is accepted too, so 255 reads as ff.
        QTest::newRow("DFU") << "255" << "USB" << "DFU" << "ff" << 1 << 2;
        QTest::newRow("recovery") << "0x10" << "USB" << "Recovery" << "10" << 1 << 3;
        // An unknown mode gives status 0, and an unknown connection type gives type 0.
        QTest::newRow("unknown mode") << "0x10" << "Bluetooth" << "Restore" << "10" << 0 << 0;
    }

    void namesAndReadsTheConnection()
    {
        QFETCH(QString, ecid);
        QFETCH(QString, connectType);
        QFETCH(QString, mode);
        SimulatedDeviceLab lab;
        QJsonObject facts = SimulatedDeviceLab::iPhone("INFO-ROW", ecid);
        facts.insert("connectType", connectType);
        facts.insert("mode", mode);
        QVERIFY(lab.addDevice(facts));

        QTKDeviceInfo info(lab.handle("INFO-ROW"));
        QTEST(info.deviceECID(), "id");
        QTEST(QTKDeviceInfo::deviceIdOf(lab.handle("INFO-ROW")), "id");
        QTEST(info.connectType(), "type");
        QTEST(info.deviceStatus(), "status");
    }

    void refreshReadsTheFactsAgain()
    {
        SimulatedDeviceLab lab;
        QVERIFY(lab.addDevice(SimulatedDeviceLab::iPhone("INFO-REFRESH", "0x77")));
        QTKDeviceInfo info(lab.handle("INFO-REFRESH"));
        QVERIFY(lab.setFact("INFO-REFRESH", "name", "Renamed"));
        // Facts are read when the record is made, so the renamed fact stays unseen until refresh
        // is called.
        QCOMPARE(info.deviceName(), QStringLiteral("Test iPhone"));
        info.refresh(lab.handle("INFO-REFRESH"));
        QCOMPARE(info.deviceName(), QStringLiteral("Renamed"));
        QCOMPARE(info.deviceECID(), QStringLiteral("77"));
    }

    void answersTheLiveQuestionsOrTheirDefaults_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::newRow("attached") << true;
        QTest::newRow("gone: defaults") << false;
    }

    void answersTheLiveQuestionsOrTheirDefaults()
    {
        QFETCH(bool, attached);
        SimulatedDeviceLab lab;
        const QJsonObject facts = SimulatedDeviceLab::answeringIPhone("INFO-LIVE", "0x78", "net.whatsapp.WhatsApp");
        QVERIFY(lab.addDevice(facts));
        // With a backup password set, the attached device reports its backup as encrypted.
        QVERIFY(devt_sim_set_backup_password("INFO-LIVE", "secret"));
        QTKDeviceInfo info(lab.handle("INFO-LIVE"));
        // Unplugging after construction keeps the record but makes every live query fail with
        // DEVT_ERR_NOT_CONNECTED.
        if (!attached)
            QVERIFY(devt_sim_unplug("INFO-LIVE"));

        // Every answer of the attached device differs from the default.
        QCOMPARE(info.isDeviceActivated(), !attached);
        QCOMPARE(info.isFindMyIphoneEnabled(), attached);
        QCOMPARE(info.isBackupEncrypted(), attached);
        QCOMPARE(info.isAppInstalled(Wat_Ui::WhatsApp), attached);
        QVERIFY(!info.isAppInstalled(Wat_Ui::Line));

        const QString gone = QString::number(DEVT_ERR_NOT_CONNECTED);
        // Five failures are expected because the app query runs twice, once for each app asked
        // above; an attached device logs none.
        const QStringList failures{"[UI] Get Device Activated Failed: " + gone,
                                   "[UI] Get Find My Iphone Enable Failed: " + gone,
                                   "[UI] Get Backup Encrypted Failed: " + gone,
                                   "[UI] Get App is Installed Failed: " + gone,
                                   "[UI] Get App is Installed Failed: " + gone};
        QCOMPARE(lab.logMessages().filter("Failed"), attached ? QStringList() : failures);
    }

    void aRecordWithoutDeviceReadsNothing()
    {
        // A record without a device handle gives empty ids and the same defaults as a detached
        // device.
        QTKDeviceInfo info(nullptr);
        QVERIFY(info.deviceUDID().isEmpty());
        QVERIFY(info.deviceECID().isEmpty());
        QCOMPARE(info.connectType(), int(TK_ENGINE::ConnectOther));
        QVERIFY(info.isDeviceActivated());
        QVERIFY(!info.isAppInstalled(Wat_Ui::WhatsApp));
    }
};

QTEST_GUILESS_MAIN(TestDeviceInfo)
#include "tst_deviceinfo.moc"
