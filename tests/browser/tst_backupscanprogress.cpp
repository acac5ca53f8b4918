/*
 * Drives a QBackupScanProgressWgt on its own and checks three things. The panel is a fixed 420 by
 * 60 strip with the indicator, the text and the Stop button laid out between 20-pixel side
 * margins. Clicks on Stop turn into emitStop only while the button is enabled. The busy indicator
 * spins only while the panel is shown.
 */
#include "QBackupScanProgressWgt.h"
#include "QProgressIndicator.h"
#include "QTKBaseButton.h"
#include "QTKBaseProgress.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// The scan-progress panel: its layout, its Stop button and its busy indicator.
class TestBackupScanProgress : public QObject
{
    Q_OBJECT

private slots:
    void controlsSitBetweenTheEdges()
    {
        QBackupScanProgressWgt panel;
        QCOMPARE(panel.size(), QSize(420, 60));
        QVERIFY(panel.progressBar()->isHidden());
        QCOMPARE(panel.textLabel()->text(), QStringLiteral("Scanning backup file..."));
        QTKBaseButton* stop = panel.stopButton();
        QCOMPARE(stop->text(), QStringLiteral("Stop"));
        QVERIFY(stop->width() >= 60);
        // QRect::right() is left + width - 1, so adding one gives the button's outer edge: 400,
        // which leaves 20 pixels before the 420-pixel edge.
        QCOMPARE(stop->geometry().right() + 1, 420 - 20);
        // Centred vertically: a 30-pixel button, for example, would sit at y = (60 - 30) / 2 = 15.
        QCOMPARE(stop->y(), (60 - stop->height()) / 2);
        QCOMPARE(panel.indicator()->x(), 20);
        const QRect text = panel.textLabel()->geometry();
        QCOMPARE(text.left(), panel.indicator()->geometry().right() + 10);
        // With right() inclusive, the label ends 11 pixels before the button's x, which leaves a
        // 10-pixel gap; the bottom of 49 likewise mirrors the top margin of 10.
        QCOMPARE(text.right(), stop->x() - 11);
        QCOMPARE(text.top(), 10);
        QCOMPARE(text.bottom(), 60 - 11);
    }

    void stopIsForwardedOnlyWhileEnabled()
    {
        QBackupScanProgressWgt panel;
        panel.show();
        QSignalSpy stopped(&panel, &QBackupScanProgressWgt::emitStop);
        QTest::mouseClick(panel.stopButton(), Qt::LeftButton);
        QCOMPARE(stopped.count(), 1);
        panel.setStopButtonEnable(false);
        QTest::mouseClick(panel.stopButton(), Qt::LeftButton);
        QCOMPARE(stopped.count(), 1);
    }

    void progressReachesTheBarAndShowingSpins()
    {
        QBackupScanProgressWgt panel;
        panel.ScanBcakupProgress(42.5f);
        QCOMPARE(panel.progressBar()->value(), 42.5);
        // Setting a value alone does not start the animation; it follows the panel's visibility.
        QVERIFY(!panel.indicator()->isAnimated());
        panel.show();
        QVERIFY(panel.indicator()->isAnimated());
        panel.hide();
        QVERIFY(!panel.indicator()->isAnimated());
    }
};

QTEST_MAIN(TestBackupScanProgress)
#include "tst_backupscanprogress.moc"
