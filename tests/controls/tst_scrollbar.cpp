/*
 * Checks the custom scroll bar and its style by grabbing the bar as an RGB32 image and listing the
 * rows of one column that hold a colour exactly. Most slots share a 10 x 200 vertical bar over
 * 0..100 with a page step of 25. They vary the style attribute and compare thickness, size hints,
 * the idle and hover looks, the handle margin and the arrow picture.
 */
#include "EventWait.h"
#include "QTKScrollBar.h"
#include "QTKScrollBarStyle.h"

#include <QtTest>

namespace {

const QColor kGroove(240, 240, 240);
const QColor kGrooveHover(149, 149, 153);
const QColor kHandle(96, 96, 96);

QImage grabImage(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Rows of one column that show the colour exactly.
QList<int> rowsWithColor(const QImage& image, int x, const QColor& color)
{
    // Only exact matches count, so blended edge pixels are left out.
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == color)
            rows << y;
    return rows;
}

// A vertical bar of 10 x 200 with a handle a fifth of its length.
void setUpVertical(QTKScrollBar& bar)
{
    bar.resize(10, 200);
    bar.setRange(0, 100);
    bar.setPageStep(25);
    bar.setValue(50);
}

} // namespace

class TestScrollBar : public QObject
{
    Q_OBJECT

private slots:
    void barWithOrientationIsTenPixelsThick()
    {
        QTKScrollBarStyleAttribute wide;
        wide.extent = 20;

        QTKScrollBar vertical(Qt::Vertical);
        vertical.setStyleAttribute(wide);
        // Giving an orientation fixes the thickness at 10, even when the attribute asks for an
        // extent of 20. Setting the orientation later fixes only the height and leaves the width
        // unbounded.
        QCOMPARE(vertical.minimumWidth(), 10);
        QCOMPARE(vertical.maximumWidth(), 10);

        QTKScrollBar horizontal(Qt::Horizontal);
        QCOMPARE(horizontal.minimumHeight(), 10);
        QCOMPARE(horizontal.maximumHeight(), 10);

        QTKScrollBar later;
        later.setOrientation(Qt::Horizontal);
        QCOMPARE(later.maximumHeight(), 10);
        QCOMPARE(later.maximumWidth(), QWIDGETSIZE_MAX);
    }

    void barWithoutOrientationKeepsTheStyleExtent()
    {
        QTKScrollBar bar;
        // Without an orientation the bar keeps the style's extent: 11 by default, and 14 once the
        // attribute sets it.
        QCOMPARE(bar.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &bar), 11);
        QCOMPARE(bar.sizeHint().width(), 11);

        QTKScrollBarStyleAttribute attribute = bar.styleAttribute();
        attribute.extent = 14;
        bar.setStyleAttribute(attribute);
        QCOMPARE(bar.sizeHint().width(), 14);
        QCOMPARE(bar.styleAttribute().extent, 14);
    }

    void idleLookIsACapsuleHandleOnAFlatGroove()
    {
        QTKScrollBar bar(Qt::Vertical);
        setUpVertical(bar);
        const QImage image = grabImage(bar);

        const QList<int> handleRows = rowsWithColor(image, 5, kHandle);
        QVERIFY(handleRows.size() > 20);
        // Handle rows are contiguous when last - first + 1 equals their count, and rows 2 and 197
        // show the groove beyond both ends.
        QCOMPARE(handleRows.last() - handleRows.first() + 1, handleRows.size());
        QCOMPARE(image.pixelColor(5, 2), kGroove);
        QCOMPARE(image.pixelColor(5, 197), kGroove);
        QVERIFY(rowsWithColor(image, 5, kGrooveHover).isEmpty());
        // Rounded ends: the handle's first row is not filled to the corners.
        QVERIFY(image.pixelColor(0, handleRows.first()) != kHandle);
        QCOMPARE(image.pixelColor(0, (handleRows.first() + handleRows.last()) / 2), kHandle);
    }

    void hoverLookAddsARoundedGroove()
    {
        QTKScrollBar bar(Qt::Vertical);
        setUpVertical(bar);
        QTKScrollBarStyleAttribute attribute;
        attribute.alwaysHoverLook = true;
        attribute.handleHoverColor = Qt::red;
        bar.setStyleAttribute(attribute);
        const QImage image = grabImage(bar);

        // With alwaysHoverLook the hover groove appears on a bar that was never shown, and the
        // handle keeps its normal colour rather than handleHoverColor.
        QVERIFY(!rowsWithColor(image, 5, kGrooveHover).isEmpty());
        QVERIFY(!rowsWithColor(image, 5, kHandle).isEmpty());
        QVERIFY(rowsWithColor(image, 5, Qt::red).isEmpty());
    }

    void barWithNothingToScrollShowsNoHandle()
    {
        QTKScrollBar bar(Qt::Vertical);
        bar.resize(10, 200);
        bar.setRange(0, 0);
        QTKScrollBarStyleAttribute attribute;
        attribute.alwaysHoverLook = true;
        bar.setStyleAttribute(attribute);
        const QImage image = grabImage(bar);

        // With a range of 0..0 every pixel of every column is groove colour: no handle and no
        // hover groove, despite alwaysHoverLook.
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(rowsWithColor(image, x, kGroove).size(), image.height());
    }

    void handleMarginNarrowsTheHandle_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("handleWidth");
        // The margin comes off both sides, so a margin of 3 gives 10 - 2 * 3 = 4. A margin of 6
        // would leave 10 - 12 = -2, and the test expects the full width of 10 instead.
        QTest::newRow("no margin") << 0 << 10;
        QTest::newRow("margin 3") << 3 << 4;
        QTest::newRow("margin 6 is too wide") << 6 << 10;
    }

    void handleMarginNarrowsTheHandle()
    {
        QFETCH(int, margin);
        QFETCH(int, handleWidth);
        QTKScrollBar bar(Qt::Vertical);
        setUpVertical(bar);
        QTKScrollBarStyleAttribute attribute;
        attribute.handleMargin = margin;
        // Radius 0 makes each handle row a plain rectangle. The 11th handle row is measured, and
        // value() gives -1 when there are fewer rows.
        attribute.radius = 0;
        bar.setStyleAttribute(attribute);
        const QImage image = grabImage(bar);

        const int middle = rowsWithColor(image, 5, kHandle).value(10, -1);
        QVERIFY(middle >= 0);
        int width = 0;
        for (int x = 0; x < image.width(); ++x)
            width += image.pixelColor(x, middle) == kHandle ? 1 : 0;
        QCOMPARE(width, handleWidth);
    }

    void mouseOverAnActiveWindowShowsTheHoverLook()
    {
        QWidget window;
        window.resize(100, 220);
        QTKScrollBar bar(Qt::Vertical, &window);
        setUpVertical(bar);
        bar.move(40, 10);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // The test waits for underMouse on an active window before looking for the hover groove.
        QTest::mouseMove(&bar, QPoint(5, 5));
        WAIT_FOR(bar.underMouse());
        QVERIFY(!rowsWithColor(grabImage(bar), 5, kGrooveHover).isEmpty());
    }

    void arrowPictureIsDrawnAtTwiceTheSize()
    {
        const QImage arrow = QTKScrollBarStyle::createImage(QSize(8, 8), QTKScrollBarStyle::ArrowDown,
                                                            Qt::blue, true);
        // An 8 x 8 request with the last argument true yields a 16 x 16 image at device pixel
        // ratio 2. It is blue near the top centre, with a transparent lower-left corner.
        QCOMPARE(arrow.size(), QSize(16, 16));
        QCOMPARE(arrow.devicePixelRatio(), 2.0);
        QCOMPARE(arrow.pixelColor(8, 2), QColor(Qt::blue));
        QCOMPARE(arrow.pixelColor(1, 14).alpha(), 0);
    }
};

QTEST_MAIN(TestScrollBar)
#include "tst_scrollbar.moc"
