/*
 * Qt Test cases check how QTKBaseSlider turns mouse and key input into a value and into its press,
 * release and progress signals. Each test builds its own slider, most of them through
 * HorizontalSlider, a 200 by 20 bar with range 0 to 100. With that fixture and zero offsets, one
 * pixel is half a unit. Mouse moves go through dragTo, which sends them synchronously, so the
 * value can be compared on the next line. Knob tests set the 16 by 16 knob image first and call
 * grab() before reading the knob position.
 */
#include "QTKBaseButton.h"
#include "QTKBaseSlider.h"
#include "QTKProjectPath.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The knob picture. The knob tests expect it to load as a 16 by 16 button, so offsets are raised
// to 8.
const QString kKnob = QStringLiteral("/image/common/slider_btn.png");

// A move with the left button held, straight to the widget.
void dragTo(QWidget* widget, QPoint position)
{
    // Buttons says the left button is held and button is NoButton, as in a real drag. sendEvent
    // delivers the move before returning.
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Fixture with no offsets set: a press at x 50 on the 200 pixel bar maps to 50 / 200 * 100 = 25.
struct HorizontalSlider
{
    HorizontalSlider()
    {
        slider.resize(200, 20);
        slider.setRange(0.0, 100.0);
    }
    QTKBaseSlider slider;
};

} // namespace

class TestSlider : public QObject
{
    Q_OBJECT

private slots:
    // Policy 1 rows are horizontal and policy 2 rows vertical. Each expected value differs from
    // the starting 37, so a match proves the click set it.
    void clickSetsTheValueUnderThePointer_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<double>("value");
        // 200 x 100 with offsets 10 and 10: 180 pixels across, 80 pixels up.
        QTest::newRow("horizontal start") << 1 << QPoint(10, 50) << 0.0;
        QTest::newRow("horizontal middle") << 1 << QPoint(100, 50) << 50.0;
        QTest::newRow("horizontal end") << 1 << QPoint(190, 50) << 100.0;
        // Vertical runs from y 90 (minimum) up to y 10 (maximum): y 70 gives (90 - 70) / 80 =
        // 0.25, so 25.
        QTest::newRow("vertical top is the maximum") << 2 << QPoint(100, 10) << 100.0;
        QTest::newRow("vertical bottom is the minimum") << 2 << QPoint(100, 90) << 0.0;
        QTest::newRow("vertical quarter") << 2 << QPoint(100, 70) << 25.0;
    }

    void clickSetsTheValueUnderThePointer()
    {
        QFETCH(int, policy);
        QFETCH(QPoint, click);
        QFETCH(double, value);
        QTKBaseSlider slider;
        slider.resize(200, 100);
        slider.setProgressPolicy(QTKBaseProgress::ProgressPolicy(policy));
        slider.setOffset(10, 10);
        // Set before the spies exist, so only the click's emissions are counted.
        slider.setValue(37.0);
        QSignalSpy fraction(&slider, &QTKBaseSlider::sendProgressValue);
        QSignalSpy distance(&slider, &QTKBaseSlider::sendActiveValue);
        QSignalSpy pressed(&slider, &QTKBaseSlider::sendPressEvent);
        QSignalSpy released(&slider, &QTKBaseSlider::sendReleseEvent);

        QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, click);
        QCOMPARE(slider.value(), value);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(released.count(), 1);
        QCOMPARE(fraction.count(), 1);
        // The progress signal carries the fraction of the range (50 gives 0.5). The active signal
        // carries the value itself.
        QCOMPARE(fraction.first().first().toDouble(), value / 100.0);
        QCOMPARE(distance.first().first().toDouble(), value);
    }

    void pressOnTheOffsetMarginIsIgnored()
    {
        HorizontalSlider bar;
        // With offsets of 20, x 10 and x 190 lie in the margins. Neither click reports a press or
        // moves the value off 0.
        bar.slider.setOffset(20, 20);
        QSignalSpy pressed(&bar.slider, &QTKBaseSlider::sendPressEvent);
        QTest::mouseClick(&bar.slider, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseClick(&bar.slider, Qt::LeftButton, Qt::NoModifier, QPoint(190, 10));
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(bar.slider.value(), 0.0);
        // The margin edges themselves, x 20 and x 180, count as inside the usable range.
        QVERIFY(bar.slider.isValidRange(QPoint(20, 0)));
        QVERIFY(bar.slider.isValidRange(QPoint(180, 0)));
    }

    void draggingOnTheBarFollowsThePointer()
    {
        HorizontalSlider bar;
        QTest::mousePress(&bar.slider, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
        QCOMPARE(bar.slider.value(), 25.0);
        dragTo(&bar.slider, QPoint(150, 10));
        QCOMPARE(bar.slider.value(), 75.0);
        // Past the right edge the value clamps to the maximum instead of going beyond 100.
        dragTo(&bar.slider, QPoint(400, 10));
        QCOMPARE(bar.slider.value(), 100.0);
        QTest::mouseRelease(&bar.slider, Qt::LeftButton, Qt::NoModifier, QPoint(400, 10));
        // dragTo still claims the left button is down. The value stays at 100 because the slider
        // stopped following after the release.
        dragTo(&bar.slider, QPoint(20, 10));
        QCOMPARE(bar.slider.value(), 100.0);
    }

    void withoutPullOnlyPressAndReleaseAreReported()
    {
        HorizontalSlider bar;
        // With pull off, press and release are still signalled, but neither the press nor the drag
        // moves the value or emits progress.
        bar.slider.setEnabledPull(false);
        QSignalSpy pressed(&bar.slider, &QTKBaseSlider::sendPressEvent);
        QSignalSpy released(&bar.slider, &QTKBaseSlider::sendReleseEvent);
        QSignalSpy fraction(&bar.slider, &QTKBaseSlider::sendProgressValue);
        QTest::mousePress(&bar.slider, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
        dragTo(&bar.slider, QPoint(120, 10));
        QTest::mouseRelease(&bar.slider, Qt::LeftButton, Qt::NoModifier, QPoint(120, 10));
        QCOMPARE(bar.slider.value(), 0.0);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(released.count(), 1);
        QCOMPARE(fraction.count(), 0);
    }

    void knobRaisesShortOffsetsToHalfItsWidth_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("startAfter");
        QTest::addColumn<int>("endAfter");
        // Half the 16 pixel knob is 8: offsets below 8 are raised to 8, others kept (0,4 gives
        // 8,8; 30,7 gives 30,8).
        QTest::newRow("both short") << 0 << 4 << 8 << 8;
        QTest::newRow("long enough") << 8 << 12 << 8 << 12;
        QTest::newRow("one short") << 30 << 7 << 30 << 8;
    }

    void knobRaisesShortOffsetsToHalfItsWidth()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, startAfter);
        QFETCH(int, endAfter);
        HorizontalSlider bar;
        bar.slider.setOffset(start, end);
        QCOMPARE(bar.slider.getTLOffset(), start);
        // Before the image is set, getTLOffset returns the start offset unchanged. The raise
        // happens here.
        QVERIFY(bar.slider.setBtnImage(QTKProjectPath::getResourcePath(kKnob)));
        QCOMPARE(bar.slider.getButton()->size(), QSize(16, 16));
        QCOMPARE(bar.slider.getTLOffset(), startAfter);
        QCOMPARE(bar.slider.getRBOffset(), endAfter);
        // Setting the offsets again after the knob exists is raised the same way.
        bar.slider.setOffset(start, end);
        QCOMPARE(bar.slider.getTLOffset(), startAfter);
    }

    void knobSitsAtTheValue()
    {
        HorizontalSlider bar;
        bar.slider.setBtnImage(QTKProjectPath::getResourcePath(kKnob));
        // The knob's cross-axis position is (20 - 16) / 2 = 2 plus this 1, giving y 3.
        bar.slider.setBtnOffset(1);
        QSignalSpy fraction(&bar.slider, &QTKBaseSlider::sendProgressValue);
        bar.slider.setValue(50);
        bar.slider.grab();
        // 184 pixels between the offsets of 8: the middle is at 100.
        QCOMPARE(bar.slider.getButton()->pos(), QPoint(92, 3));
        bar.slider.setValue(0.0);
        bar.slider.grab();
        // Value 0 puts the knob's centre on the 8 pixel offset, so its left edge is 8 - 8 = 0.
        // setValue emitted no progress signal.
        QCOMPARE(bar.slider.getButton()->pos(), QPoint(0, 3));
        QCOMPARE(fraction.count(), 0);

        QTKBaseSlider volume;
        volume.resize(20, 100);
        volume.setProgressPolicy(QTKBaseProgress::VerticalBar);
        volume.setBtnImage(QTKProjectPath::getResourcePath(kKnob));
        volume.setValue(100.0);
        volume.grab();
        // In the vertical 20 by 100 slider the maximum is at the top: y 8 - 8 = 0, x (20 - 16) / 2
        // = 2.
        QCOMPARE(volume.getButton()->pos(), QPoint(2, 0));
    }

    void knobWithoutPictureIsTenPixels()
    {
        HorizontalSlider bar;
        // setBtnImage returns true even for a missing file. The knob then falls back to 10 pixels
        // wide and the slider's 20 pixel height.
        QVERIFY(bar.slider.setBtnImage(QStringLiteral("/nowhere/knob.png")));
        QCOMPARE(bar.slider.getButton()->size(), QSize(10, 20));
    }

    void draggingTheKnobMovesTheValue()
    {
        HorizontalSlider bar;
        bar.slider.setBtnImage(QTKProjectPath::getResourcePath(kKnob));
        bar.slider.setValue(50.0);
        bar.slider.grab();
        QTKBaseButton* knob = bar.slider.getButton();
        QSignalSpy pressed(&bar.slider, &QTKBaseSlider::sendPressEvent);
        QSignalSpy fraction(&bar.slider, &QTKBaseSlider::sendProgressValue);

        QTest::mousePress(knob, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
        QCOMPARE(pressed.count(), 1);
        // The knob starts at x 92 for value 50. Moving it 46 of the 184 usable pixels adds 25
        // units, so the value reaches 75.
        dragTo(knob, QPoint(5 + 46, 8));
        QCOMPARE(bar.slider.value(), 75.0);
        QVERIFY(fraction.count() >= 1);
        QTest::mouseRelease(knob, Qt::LeftButton, Qt::NoModifier, QPoint(5 + 46, 8));
    }

    void arrowKeysStepAHundredthAndStopAtTheEnds()
    {
        HorizontalSlider bar;
        // One arrow key step is a hundredth of the range: 200 / 100 = 2.
        bar.slider.setRange(0.0, 200.0);
        bar.slider.setValue(200.0);
        QSignalSpy changed(&bar.slider, &QTKBaseProgress::valueChanged);
        QSignalSpy fraction(&bar.slider, &QTKBaseSlider::sendProgressValue);

        // At the maximum, Right and Up leave the value at 200 and emit no valueChanged.
        QTest::keyClick(&bar.slider, Qt::Key_Right);
        QTest::keyClick(&bar.slider, Qt::Key_Up);
        QCOMPARE(bar.slider.value(), 200.0);
        QCOMPARE(changed.count(), 0);

        QTest::keyClick(&bar.slider, Qt::Key_Left);
        QCOMPARE(bar.slider.value(), 198.0);
        // Keys other than the four arrows leave the value alone.
        QTest::keyClick(&bar.slider, Qt::Key_Return);
        QCOMPARE(bar.slider.value(), 198.0);

        bar.slider.setValue(1.0);
        // setValue(1) may emit valueChanged itself. Clearing here leaves only the key presses
        // counted.
        changed.clear();
        QTest::keyClick(&bar.slider, Qt::Key_Down);
        // Down from 1 clamps to 0 instead of going to -1. The next Down changes nothing, so only
        // one change is counted, and key steps never emit progress.
        QCOMPARE(bar.slider.value(), 0.0);
        QTest::keyClick(&bar.slider, Qt::Key_Down);
        QCOMPARE(bar.slider.value(), 0.0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(fraction.count(), 0);
    }
};

QTEST_MAIN(TestSlider)
#include "tst_slider.moc"
