/*
 * Tests QTKBaseProgress: range ordering and clamping, the change threshold, format text, the
 * repaint interval, and how the bar is drawn with its default colours, three-slice pictures, a
 * circular gauge and a gradient. PaintCounter watches paint events to check throttling. writeStrip
 * builds 2x test pictures with distinct end and middle colours so that rendered pixels reveal each
 * slice. drawn renders a widget off screen so pixel colours can be compared at logical
 * coordinates.
 */
#include "EventWait.h"
#include "QTKBaseProgress.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Default track and fill colours that the renders are expected to show.
const QColor kTrack(230, 230, 230);
const QColor kFill(6, 176, 37);

// Counts the paints of a widget and notes the bar's value at each.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QTKBaseProgress& bar) : m_bar(bar) { bar.installEventFilter(this); }
    int count = 0;
    double lastValue = -1.0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            // The value is recorded at paint time to prove that a deferred paint shows the latest
            // value.
            lastValue = m_bar.value();
        }
        // Returning false lets the paint event reach the bar.
        return false;
    }

private:
    QTKBaseProgress& m_bar;
};

// A 2x picture of 200 x 20 logical pixels: the first and last ten columns
// in their own colours, the middle in a third.
QString writeStrip(const QTemporaryDir& dir, const QString& name, QColor start, QColor middle, QColor end)
{
    // 400 x 40 stored pixels at ratio 2 gives 200 x 20 logical; the 20-pixel end bands are 10
    // logical pixels wide.
    QImage image(400, 40, QImage::Format_ARGB32);
    QPainter painter(&image);
    // The middle colour fills everything first, and the two end bands are then painted over it.
    painter.fillRect(0, 0, 400, 40, middle);
    painter.fillRect(0, 0, 20, 40, start);
    painter.fillRect(380, 0, 20, 40, end);
    painter.end();
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

QImage drawn(QWidget& widget)
{
    // Conversion gives every grab one pixel format for colour comparisons.
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestProgressBar : public QObject
{
    Q_OBJECT

private:
    // One folder serves every test, so pictures written under the same name replace each other.
    QTemporaryDir m_dir;

private slots:
    void rangeIsPutInOrderAndValuesClamped_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("value");
        // Each row starts from value 50: an empty 5..5 range widens to 5..6 and clamps 50 to 6;
        // 10..0 is swapped; 0..20 clamps to 20; 60..90 raises it to 60.
        QTest::newRow("empty range widened") << 5.0 << 5.0 << 5.0 << 6.0 << 6.0;
        QTest::newRow("reversed") << 10.0 << 0.0 << 0.0 << 10.0 << 10.0;
        QTest::newRow("value above") << 0.0 << 20.0 << 0.0 << 20.0 << 20.0;
        QTest::newRow("value below") << 60.0 << 90.0 << 60.0 << 90.0 << 60.0;
    }

    void rangeIsPutInOrderAndValuesClamped()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, value);
        QTKBaseProgress bar;
        bar.setValue(50.0);
        bar.setRange(from, to);
        QCOMPARE(bar.minimum(), minimum);
        QCOMPARE(bar.maximum(), maximum);
        QCOMPARE(bar.value(), value);
        bar.setValue(1000);
        QCOMPARE(bar.value(), maximum);
        bar.setValue(-1000.0);
        QCOMPARE(bar.value(), minimum);
    }

    void minimumAndMaximumMoveOneEnd()
    {
        QTKBaseProgress bar;
        // Raising the minimum above the current value pulls the value up with it.
        bar.setMinimum(40.0);
        QCOMPARE(bar.minimum(), 40.0);
        QCOMPARE(bar.value(), 40.0);
        // A maximum below the minimum swaps the ends, so 20 becomes the minimum and 40 the
        // maximum.
        bar.setMaximum(20.0);
        QCOMPARE(bar.minimum(), 20.0);
        QCOMPARE(bar.maximum(), 40.0);
    }

    void changesBelowAMillionthAreNoChange()
    {
        QTKBaseProgress bar;
        QSignalSpy changed(&bar, &QTKBaseProgress::valueChanged);
        bar.setValue(10.0);
        // A step of 0.0000005 is under one millionth and emits no signal, while 0.000002 is above
        // it and emits one.
        bar.setValue(10.0000005);
        QCOMPARE(changed.count(), 1);
        bar.setValue(10.000002);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toDouble(), 10.000002);

        bar.setValue(100.0);
        // Above the default maximum of 100, 150 clamps to the current value, so no fourth signal
        // is emitted.
        bar.setValue(150.0);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(bar.value(), 100.0);
    }

    void percentValueSetsAShareOfTheRange()
    {
        QTKBaseProgress bar;
        bar.setRange(50.0, 150.0);
        // A quarter of the span from 50 to 150 is 75.
        bar.setPercentValie(0.25);
        QCOMPARE(bar.value(), 75.0);
        QCOMPARE(bar.relativeValue(), 25.0);
        QCOMPARE(bar.percentValue(), 0.25);
    }

    void formatPlaceholdersAreFilledIn_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("value") << "%v" << 0 << "5";
        QTest::newRow("percent") << "%p%" << 0 << "5%";
        // %m gives 101 for the default 0..100 range, one more than its span.
        QTest::newRow("steps") << "%m" << 0 << "101";
        QTest::newRow("all") << "%v of %m (%p%)" << 1 << "5.0 of 101.0 (5.0%)";
        // Placeholders are lowercase only, so uppercase text is left unchanged.
        QTest::newRow("case matters") << "%V %P" << 0 << "%V %P";
    }

    void formatPlaceholdersAreFilledIn()
    {
        QFETCH(QString, format);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QTKBaseProgress bar;
        bar.setValue(5.0);
        bar.setDecimals(decimals);
        bar.setFormat(format);
        QCOMPARE(bar.getFormatValue(), text);
    }

    void defaultFormatShowsOneDecimalPercent()
    {
        QTKBaseProgress bar;
        QCOMPARE(bar.getFormatValue(), QStringLiteral("0.0%"));
        // A negative count keeps the default of one decimal, so 12.345 shows as 12.3.
        bar.setDecimals(-2);
        bar.setValue(12.345);
        QCOMPARE(bar.getFormatValue(), QStringLiteral("12.3%"));
        bar.resetFormat();
        QCOMPARE(bar.getFormatValue(), QString());
    }

    void repaintsAreThrottledByTheInterval()
    {
        QTKBaseProgress bar;
        bar.resize(100, 10);
        // Repaints come at most once per 100 ms.
        bar.setUpdateInterval(100);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        PaintCounter paints(bar);
        QElapsedTimer clock;
        clock.start();

        bar.setValue(1.0);
        bar.setValue(2.0);
        bar.setValue(3.0);
        QCoreApplication::processEvents();
        // The burst of three values yields at most one paint before the interval ends.
        QVERIFY(paints.count <= 1);
        const int afterBurst = paints.count;

        WAIT_FOR_COMPARE(paints.count, afterBurst + 1);
        // The single later paint shows the last value, 3, and arrives no earlier than the interval
        // allows.
        QCOMPARE(paints.lastValue, 3.0);
        QVERIFY(clock.elapsed() >= 100);
    }

    void offsetsThatFillTheBarAreDropped()
    {
        QTKBaseProgress bar;
        bar.resize(100, 10);
        // Offsets of 60 + 60 exceed the width of 100, leaving no room, so both are dropped to
        // zero.
        bar.setOffset(60, 60);
        QCOMPARE(bar.getTLOffset(), 0);
        QCOMPARE(bar.getRBOffset(), 0);
        bar.setOffset(10, 20);
        // With offsets 10 and 20 the track starts at x 10 and is 100 - 10 - 20 = 70 wide.
        QCOMPARE(bar.getBgRect(), QRect(10, 0, 70, 10));
    }

    void capIsHalfTheThicknessAtMost()
    {
        QTKBaseProgress bar;
        bar.resize(200, 20);
        // The cap is half of the 20-pixel thickness by default, and larger requests are cut to
        // that half.
        QCOMPARE(bar.capLength(), 10);
        bar.setCircleLenght(50);
        QCOMPARE(bar.capLength(), 10);
        bar.setCircleLenght(4);
        QCOMPARE(bar.capLength(), 4);
        bar.setCircle(false);
        QCOMPARE(bar.capLength(), 0);
    }

    void paletteBarFillsFromTheStart()
    {
        QTKBaseProgress bar;
        bar.resize(100, 10);
        bar.setValue(50.0);
        // Clearing the format keeps text off the sampled pixels.
        bar.resetFormat();
        QImage image = drawn(bar);
        QCOMPARE(image.pixelColor(25, 5), kFill);
        QCOMPARE(image.pixelColor(75, 5), kTrack);

        bar.setProgressPolicy(QTKBaseProgress::VerticalBar);
        bar.resize(10, 100);
        bar.setValue(25.0);
        image = drawn(bar);
        // In a vertical bar, 25 of 100 fills the bottom quarter, so y 90 is filled and y 50 is
        // still track.
        QCOMPARE(image.pixelColor(5, 90), kFill);
        QCOMPARE(image.pixelColor(5, 50), kTrack);
    }

    void pictureBarIsDrawnInThreeSlices()
    {
        QTKBaseProgress bar;
        bar.resize(200, 20);
        bar.resetFormat();
        QVERIFY(bar.setBottomImage(writeStrip(m_dir, "track.png", Qt::gray, Qt::gray, Qt::gray)));
        QVERIFY(bar.setTopImage(writeStrip(m_dir, "fill.png", Qt::red, Qt::green, Qt::blue)));
        // A missing file makes the setter return false; the next line sets the strip again.
        QVERIFY(!bar.setTopImage(m_dir.filePath("missing.png")));
        QVERIFY(bar.setTopImage(writeStrip(m_dir, "fill.png", Qt::red, Qt::green, Qt::blue)));
        bar.setValue(50.0);
        const QImage image = drawn(bar);
        // A value of 50 fills 100 pixels: 10 red at the start, green in the middle, and the blue
        // end covering x 90 to 99.
        QCOMPARE(image.pixelColor(5, 10), QColor(Qt::red));
        QCOMPARE(image.pixelColor(50, 10), QColor(Qt::green));
        QCOMPARE(image.pixelColor(95, 10), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(150, 10), QColor(Qt::gray));
    }

    void shortFillDrawsTheTwoEndsSideBySide()
    {
        QTKBaseProgress bar;
        bar.resize(200, 20);
        bar.resetFormat();
        QVERIFY(bar.setBottomImage(writeStrip(m_dir, "track.png", Qt::gray, Qt::gray, Qt::gray)));
        QVERIFY(bar.setTopImage(writeStrip(m_dir, "fill.png", Qt::red, Qt::green, Qt::blue)));
        // A value of 1 fills only 2 pixels, too short for two 10-pixel ends, so each end gets
        // half: x 0 red, x 1 blue.
        bar.setValue(1.0);
        QImage image = drawn(bar);
        QCOMPARE(image.pixelColor(0, 10), QColor(Qt::red));
        QCOMPARE(image.pixelColor(1, 10), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(2, 10), QColor(Qt::gray));

        // A value of 4 fills 8 pixels: x 0 to 3 use the red end, x 4 to 7 the blue end, and x 8 is
        // track.
        bar.setValue(4.0);
        image = drawn(bar);
        QCOMPARE(image.pixelColor(3, 10), QColor(Qt::red));
        QCOMPARE(image.pixelColor(4, 10), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(8, 10), QColor(Qt::gray));
    }

    void disabledBarUsesItsDisabledPictures()
    {
        QTKBaseProgress bar;
        bar.resize(200, 20);
        bar.resetFormat();
        bar.setBottomImage(writeStrip(m_dir, "track.png", Qt::gray, Qt::gray, Qt::gray));
        bar.setTopImage(writeStrip(m_dir, "fill.png", Qt::red, Qt::green, Qt::blue));
        QVERIFY(bar.setDisableImage(writeStrip(m_dir, "offtrack.png", Qt::black, Qt::black, Qt::black),
                                    writeStrip(m_dir, "offfill.png", Qt::yellow, Qt::yellow, Qt::yellow)));
        bar.setValue(50.0);
        // When disabled, the bar draws its disabled pictures in place of both the fill and the
        // track.
        bar.setEnabled(false);
        const QImage image = drawn(bar);
        QCOMPARE(image.pixelColor(50, 10), QColor(Qt::yellow));
        QCOMPARE(image.pixelColor(150, 10), QColor(Qt::black));
    }

    void circularGaugeFillsClockwiseFromTheTop()
    {
        QTKBaseProgress bar;
        bar.resize(100, 100);
        bar.resetFormat();
        bar.setProgressPolicy(QTKBaseProgress::CircularGauge);
        bar.setBarStyle(QTKBaseProgress::Pie);
        bar.setValue(25.0);
        const QImage image = drawn(bar);
        // A quarter turn clockwise from the top fills only the upper-right quadrant of the 100 x
        // 100 gauge.
        QCOMPARE(image.pixelColor(70, 30), kFill);
        QVERIFY(image.pixelColor(30, 30) != kFill);
        QVERIFY(image.pixelColor(70, 70) != kFill);
        // The inner quarter of the radius stays empty only for the donut.
        QCOMPARE(image.pixelColor(52, 48), kFill);
        bar.setBarStyle(QTKBaseProgress::Donut);
        // The donut leaves the centre transparent.
        QCOMPARE(drawn(bar).pixelColor(52, 48).alpha(), 0);
    }

    void dataColoursBecomeTheFillGradient()
    {
        QTKBaseProgress bar;
        bar.resize(100, 10);
        bar.resetFormat();
        bar.setValue(100.0);
        bar.setDataColors({{0.0, Qt::red}, {1.0, Qt::blue}});
        const QImage image = drawn(bar);
        // The checks expect the blue stop at the left end and the red stop at the right end of a
        // full bar.
        QVERIFY(image.pixelColor(5, 5).blue() > 200);
        QVERIFY(image.pixelColor(95, 5).red() > 200);
    }

    void shortFillPathJoinsTheTwoRoundedEnds()
    {
        QTKBaseProgress bar;
        bar.resize(200, 20);
        // A value of 5 on a 200-pixel bar gives a 10-pixel path from x 0 whose width matches
        // fillLength.
        bar.setValue(5.0);
        const QRectF shortPath = bar.getProPath().boundingRect();
        QCOMPARE(shortPath.left(), 0.0);
        QVERIFY(qAbs(shortPath.width() - bar.fillLength()) < 1.0);
        bar.setValue(50.0);
        QCOMPARE(bar.getProPath().boundingRect().width(), 100.0);
    }
};

QTEST_MAIN(TestProgressBar)
#include "tst_progressbar.moc"
