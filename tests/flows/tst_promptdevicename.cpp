#include "QBaseDeviceStepWgt.h"
#include "QDeviceListenerObject.h"
#include "QDeviceTrustDlg.h"
#include "QDeviceTrustWgt.h"
#include "QFindMyIphoneDlg.h"
#include "QFindMyIphoneWgt.h"
#include "QTKDeviceInfo.h"
#include "QTKFontSubstitution.h"
#include "SimulatedDeviceLab.h"
#include "ravel_device_sim.h"

#include <QLabel>
#include <QtTest>

class TestPromptDeviceName : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKFontSubstitution::install(); }

    void renamingTheDeviceWhileThePromptShowsChangesItsTitle_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("fact");
        QTest::addColumn<bool>("value");
        QTest::newRow("trust, device not trusting") << "trust" << "trusted" << false;
        QTest::newRow("Find My, switched on") << "find my" << "findMy" << true;
    }

    // The start page hands the prompt the device's name whenever the device
    // service reports a change; the prompt must show it at once.
    void renamingTheDeviceWhileThePromptShowsChangesItsTitle()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, fact);
        QFETCH(bool, value);

        SimulatedDeviceLab lab;
        QDeviceListenerObject listener;
        QSignalSpy changes(&listener, &QDeviceListenerObject::emitDeviceStateChange);
        listener.startListener();
        QJsonObject facts = SimulatedDeviceLab::iPhone(QStringLiteral("PROMPT-RENAME"), QStringLiteral("0x5EED"));
        facts.insert(QStringLiteral("name"), QStringLiteral("Mara's iPhone"));
        facts.insert(fact, value);
        QVERIFY(lab.addDevice(facts));
        QTRY_COMPARE(listener.getDeviceInfoList().size(), 1);
        const QString id = listener.getDeviceInfoList().constFirst();

        QScopedPointer<QDevicePromptDlg> dialog;
        QDevicePromptWgt* page = nullptr;
        if (prompt == QLatin1String("trust")) {
            auto* trust = new QDeviceTrustDlg;
            page = trust->page();
            dialog.reset(trust);
            QCOMPARE(listener.getConnectState(id), 2);
        } else {
            auto* findMy = new QFindMyIphoneDlg;
            page = findMy->page();
            dialog.reset(findMy);
            QVERIFY(listener.checkFMIIsAssociated(id));
        }
        connect(&listener, &QDeviceListenerObject::emitDeviceStateChange, page, [&] {
            if (QTKDeviceInfo* device = listener.getDeviceByUDID(id))
                page->setDeviceName(device->deviceName());
        });
        page->setDeviceName(listener.getDeviceByUDID(id)->deviceName());
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QLabel* title = page->stepPanel()->titleLabel();
        QVERIFY(title->text().contains(QStringLiteral(">Mara's iPhone</a>")));

        const int seen = changes.size();
        QVERIFY(devt_sim_set_name("PROMPT-RENAME", "Kitchen iPhone"));
        QTRY_VERIFY(changes.size() > seen);
        QVERIFY2(title->text().contains(QStringLiteral(">Kitchen iPhone</a>")), qPrintable(title->text()));
        QVERIFY(!title->text().contains(QStringLiteral("Mara")));
        QVERIFY(dialog->isVisible());
        listener.stopListener();
    }
};

QTEST_MAIN(TestPromptDeviceName)
#include "tst_promptdevicename.moc"
