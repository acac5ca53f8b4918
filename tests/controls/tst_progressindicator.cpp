/*
 * Checks the spinning progress indicator through its public state and its rendered pixels. Helpers
 * advance one animation step by sending a bare timer event, and grab the widget as an RGB32 image.
 * Each slot then drives the indicator and reads back angle(), the shared arc counter or pixel
 * colours. The arc counter is static, so changes from earlier slots carry into later ones, and the
 * arc tests therefore compare against the counter they read first.
 */
#include "EventWait.h"
#include "QProgressIndicator.h"

#include <QTimerEvent>
#include <QtTest>

namespace {

void tick(QProgressIndicator& indicator)
{
    // Sending the event directly runs one animation step at once, without waiting on a real timer
    // or its delay.
    QTimerEvent event(0);
    QCoreApplication::sendEvent(&indicator, &event);
}

QImage drawn(QProgressIndicator& indicator)
{
    // Converting to RGB32 drops alpha, so pixelColor compares equal to opaque colours such as
    // Qt::black.
    return indicator.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestProgressIndicator : public QObject
{
    Q_OBJECT

private slots:
    void sizeFollowsTheWidth()
    {
        QProgressIndicator indicator;
        QCOMPARE(indicator.sizeHint(), QSize(20, 20));
        // heightForWidth returning its own argument keeps the widget square at any width.
        QCOMPARE(indicator.heightForWidth(33), 33);
        QCOMPARE(indicator.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(indicator.focusPolicy(), Qt::NoFocus);
    }

    void firstSpokeStandsAtTheTop_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QRect>("spoke");
        // 20: outer 9.5, capsule 5 high and 1 wide; 40: factor 0.23, 10 high and 2 wide.
        QTest::newRow("small") << 20 << QRect(9, 0, 1, 5);
        QTest::newRow("large") << 40 << QRect(18, 0, 2, 10);
    }

    void firstSpokeStandsAtTheTop()
    {
        QFETCH(int, side);
        QFETCH(QRect, spoke);
        QProgressIndicator indicator;
        indicator.resize(side, side);
        indicator.setColor(Qt::black);
        indicator.setDisplayedWhenStopped(true);
        const QImage image = drawn(indicator);

        // For the small row this is row 0 + 5 / 2 = 2. The loop checks x 9 only, the neighbours at
        // x 8 and 10 must not be black, and row 4 + 2 = 6 below the spoke must be clear.
        const int middleRow = spoke.top() + spoke.height() / 2;
        for (int x = spoke.left(); x <= spoke.right(); ++x)
            QCOMPARE(image.pixelColor(x, middleRow), QColor(Qt::black));
        QVERIFY(image.pixelColor(spoke.left() - 1, middleRow) != QColor(Qt::black));
        QVERIFY(image.pixelColor(spoke.right() + 1, middleRow) != QColor(Qt::black));
        QVERIFY(image.pixelColor(spoke.center().x(), spoke.bottom() + 2) != QColor(Qt::black));
    }

    void stoppedIndicatorIsHiddenUnlessAskedToShow()
    {
        QProgressIndicator indicator;
        indicator.resize(20, 20);
        // Pixel (9, 2) lies inside the top spoke of a 20-pixel indicator, so it matches the
        // background only while no spokes are drawn.
        const QColor background = drawn(indicator).pixelColor(0, 0);
        QCOMPARE(drawn(indicator).pixelColor(9, 2), background);
        indicator.startAnimation();
        QVERIFY(drawn(indicator).pixelColor(9, 2) != background);
        indicator.stopAnimation();
        QCOMPARE(drawn(indicator).pixelColor(9, 2), background);
    }

    void spokesTurnThirtyDegreesPerTick()
    {
        QProgressIndicator indicator;
        indicator.startAnimation();
        QVERIFY(indicator.isAnimated());
        tick(indicator);
        // Each tick adds 30 degrees, and twelve ticks make 360, which must wrap to 0.
        QCOMPARE(indicator.angle(), 30);
        for (int i = 0; i < 11; ++i)
            tick(indicator);
        QCOMPARE(indicator.angle(), 0);
        tick(indicator);
        // One more tick gives 30, and a startAnimation on an already running indicator must reset
        // the angle to 0.
        indicator.startAnimation();
        QCOMPARE(indicator.angle(), 0);
    }

    void delayChangesOnlyRestartARunningTimer()
    {
        QProgressIndicator indicator;
        indicator.setAnimationDelay(100);
        // Changing the delay while stopped must not start the timer. With a running timer, the new
        // 5 ms delay keeps it running and the angle moves off 0 within the wait.
        QVERIFY(!indicator.isAnimated());
        QCOMPARE(indicator.animationDelay(), 100);

        indicator.setIndicatorPolicy(QProgressIndicator::Dots);
        indicator.startAnimation();
        indicator.setAnimationDelay(5);
        QVERIFY(indicator.isAnimated());
        WAIT_FOR(indicator.angle() != 0);
        indicator.stopAnimation();
        QVERIFY(!indicator.isAnimated());
    }

    void arcCounterEasesAlongTheRing_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("next");
        // The step from 0 is 297 and the step from 297 only 233. The counters 4999 and 5000 sit
        // either side of the half and step by 423 and 173, and 9900 wraps to 0.
        QTest::newRow("start") << 0 << 297;
        QTest::newRow("speeding") << 297 << 530;
        QTest::newRow("first half") << 4999 << 5422;
        QTest::newRow("second half") << 5000 << 5173;
        QTest::newRow("past the end wraps") << 9900 << 0;
    }

    void arcCounterEasesAlongTheRing()
    {
        QFETCH(int, counter);
        QFETCH(int, next);
        QCOMPARE(QProgressIndicator::nextArcCounter(counter), next);
    }

    void arcIndicatorsShareOneCounter()
    {
        QProgressIndicator first;
        QProgressIndicator second;
        first.setIndicatorPolicy(QProgressIndicator::AnnularArc);
        second.setIndicatorPolicy(QProgressIndicator::AnnularArc);
        // One tick on each indicator advances the one shared counter twice.
        const int before = QProgressIndicator::arcCounter();
        tick(first);
        tick(second);
        const int after = QProgressIndicator::nextArcCounter(QProgressIndicator::nextArcCounter(before));
        QCOMPARE(QProgressIndicator::arcCounter(), after);
        // The angle is the counter scaled over a ring of 10000, e.g. a counter of 5000 gives 5000
        // * 360 / 10000 = 180.
        QCOMPARE(second.angle(), after * 360 / 10000);
    }

    void arcRunsFromTheTopAlongTheRing()
    {
        QProgressIndicator indicator;
        indicator.resize(40, 40);
        indicator.setIndicatorPolicy(QProgressIndicator::AnnularArc);
        indicator.setColor(Qt::red);
        indicator.setBgColor(Qt::blue);
        indicator.setDisplayedWhenStopped(true);
        const QImage image = drawn(indicator);

        const auto isRed = [&](int x, int y) {
            return image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).blue() < 60;
        };
        const auto isBlue = [&](int x, int y) {
            return image.pixelColor(x, y).blue() > 200 && image.pixelColor(x, y).red() < 60;
        };
        // The red arc covers the top (20, 4) and the stretch to its left (12, 6). Right of the top
        // (28, 6) and the bottom (20, 36) show the blue background ring, and the centre shows
        // neither colour.
        QVERIFY(isRed(20, 4));
        QVERIFY(isRed(12, 6));
        QVERIFY(isBlue(28, 6));
        QVERIFY(isBlue(20, 36));
        QVERIFY(!isRed(20, 20) && !isBlue(20, 20));
    }
};

QTEST_MAIN(TestProgressIndicator)
#include "tst_progressindicator.moc"
