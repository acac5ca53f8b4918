/*
 * Tests the step widget QOperateWgt and the three-step panel QBaseDeviceOperateWgt: text wrapping,
 * step addressing, countdown and veil state, repaints, layout and painting. widthOf measures text
 * in the 16-pixel font the wrap uses, so every wrap expectation comes from font metrics rather
 * than fixed pixels. paintedStep renders only what a step paints itself onto a known ground.
 * isPlain and paintedColumns then scan that image for painted pixels. PaintCounter counts paint
 * events through an event filter.
 */
#include "EventWait.h"
#include "QBaseDeviceOperateWgt.h"
#include "QOperateWgt.h"
#include "QTKFontSubstitution.h"
#include "QTKProjectPath.h"

#include <QLabel>
#include <QPainter>
#include <QtTest>

namespace {

// Widths are measured as the wrap measures them: the 16-pixel design font.
int widthOf(const QString& text)
{
    // The same family and pixel size the wrap uses, so measured widths match its line decisions.
    QFont font(QStringLiteral("helvetica neue"));
    font.setPixelSize(16);
    // This bounding-rectangle width is also the bound each wrapped line is checked against in
    // splitStringline.
    return QFontMetrics(font).boundingRect(text).width();
}

QString picture(const char* relative)
{
    return QTKProjectPath::getResourcePath(QString::fromLatin1(relative));
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    // The counter filters its widget from construction onwards, and returning false lets every
    // event, paints included, still reach the widget.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The step as it paints itself, without its child labels, on a known ground.
QImage paintedStep(QOperateWgt& step)
{
    QImage image(step.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    step.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

bool isPlain(const QImage& image, const QRect& area, QRgb colour)
{
    // The bounds are inclusive, since a QRect's bottom and right are its last row and column.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != colour)
                return false;
        }
    }
    return true;
}

// The columns in which anything but the ground is painted, within rows top..bottom.
QPair<int, int> paintedColumns(const QImage& image, int top, int bottom, QRgb ground)
{
    // first starts past the right edge and last at -1, so an image with nothing painted returns
    // first > last, which the centring test reports as no picture.
    int first = image.width();
    int last = -1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != ground) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
        }
    }
    return {first, last};
}

} // namespace

class TestOperateStep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKFontSubstitution::install(); }

    void splitStringline_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("wrapped");
        const QString trust = QStringLiteral("1. Tap \"Trust\" on your device.");
        // A width equal to the text's own width keeps it on one line, so a line that exactly fits
        // is accepted.
        QTest::newRow("words that fit stay on one line") << trust << widthOf(trust) << trust;
        // At the width of "aa bb", the line breaks at the last blank that fits, and that blank is
        // dropped.
        QTest::newRow("break at the last blank that fits") << "aa bb cc" << widthOf("aa bb") << "aa bb\ncc";
        QTest::newRow("a word wider than the line is broken inside")
            << "abcdefgh" << widthOf("abcd") << "abcd\nefgh";
        QTest::newRow("the rest of a broken word goes on with the words after it")
            << "abcdefgh ij kl" << widthOf("abcd") << "abcd\nefgh\nij kl";
        QTest::newRow("an over-wide word after fitting ones starts its own line")
            << "ab abcdefgh" << widthOf("abcd") << "ab\nabcd\nefgh";
        QTest::newRow("text without blanks") << QStringLiteral("请解锁设备") << widthOf(QStringLiteral("请解锁"))
                                             << QStringLiteral("请解锁\n设备");
        // Han text may break between any two characters, so each line fills up to the width of the
        // first line's sample.
        QTest::newRow("a long Chinese word goes on after the step number")
            << QStringLiteral("1. 请解锁这台设备并信任") << widthOf(QStringLiteral("1. 请解锁这"))
            << QStringLiteral("1. 请解锁这\n台设备并信\n任");
        QTest::newRow("a short Chinese word fills the line too")
            << QStringLiteral("1. 前往设置") << widthOf(QStringLiteral("1. 前往")) << QStringLiteral("1. 前往\n设置");
        // The Latin word moves down whole, even though part of it would fit.
        QTest::newRow("a Latin name in Chinese text stays whole")
            << QStringLiteral("1. 轻点您的Apple") << widthOf(QStringLiteral("1. 轻点您的App"))
            << QStringLiteral("1. 轻点您的\nApple");
        // The full stop may not open a line, so the character before it moves down with it.
        QTest::newRow("a full stop does not start a line")
            << QStringLiteral("请解锁设备。") << widthOf(QStringLiteral("请解锁设备"))
            << QStringLiteral("请解锁设\n备。");
        QTest::newRow("doubled blanks are kept") << "aa  bb" << widthOf("aa  bb") << "aa  bb";
        // Width 0 still puts one character on each line, so the wrap always makes progress.
        QTest::newRow("no room still takes a character a line") << "abc" << 0 << "a\nb\nc";
        QTest::newRow("empty text") << "" << 100 << "";
    }

    void splitStringline()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        const QString wrapped = QOperateWgt::splitStringline(text, width);
        QTEST(wrapped, "wrapped");
        // With a positive width, every output line must also fit it; width 0 is exempt because no
        // character fits.
        if (width > 0) {
            for (const QString& line : wrapped.split(QLatin1Char('\n')))
                QVERIFY2(widthOf(line) <= width, qPrintable(line));
        }
    }

    void setStepAddressesStepsFromZeroAndStepWgtFromOne()
    {
        QBaseDeviceOperateWgt panel;
        // stepWgt counts from 1 to 3, so 0 and 4 give null.
        QVERIFY(!panel.stepWgt(0));
        QVERIFY(!panel.stepWgt(4));
        for (int n = 1; n <= 3; ++n)
            panel.stepWgt(n)->setDlgTitle(QStringLiteral("before"));

        // setStep counts from 0, so indexes 3 and -1 are out of range and leave all titles alone.
        panel.setStep(QStringLiteral("outside"), picture("/image/DeviceState/trust_step1.png"), 3);
        panel.setStep(QStringLiteral("outside"), picture("/image/DeviceState/trust_step1.png"), -1);
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(panel.stepWgt(n)->getDlgTitle(), QStringLiteral("before"));

        panel.setStep(QStringLiteral("first"), picture("/image/DeviceState/trust_step1.png"), 0);
        // Index 2 reaches stepWgt(3), and the step in between keeps "before".
        panel.setStep(QStringLiteral("third"), picture("/image/DeviceState/trust_step2.png"), 2);
        QCOMPARE(panel.stepWgt(1)->getDlgTitle(), QStringLiteral("first"));
        QCOMPARE(panel.stepWgt(2)->getDlgTitle(), QStringLiteral("before"));
        QCOMPARE(panel.stepWgt(3)->getDlgTitle(), QStringLiteral("third"));
    }

    void operateCountVeilsTheOtherStepsAndCountsDownOnTheCurrentOne()
    {
        QBaseDeviceOperateWgt panel;
        panel.resize(900, 470);
        // setOperateCount(2, 5) makes step 2 the current one with a countdown of 5. Steps 1 and 3
        // get the image mark and no backwards display.
        panel.setOperateCount(2, 5);
        for (int n : {1, 3}) {
            QVERIFY(panel.stepWgt(n)->isImageMark());
            QVERIFY(!panel.stepWgt(n)->isBackwardsShow());
        }
        QOperateWgt* current = panel.stepWgt(2);
        QVERIFY(!current->isImageMark());
        QVERIFY(current->isBackwardsShow());
        auto* countdown = current->findChild<QLabel*>(QStringLiteral("countdown"));
        QVERIFY(countdown);
        QCOMPARE(countdown->text(), QStringLiteral("5"));

        // The number is centred over the picture area, on y = 164.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The countdown's centre is within one pixel of the step's middle column and of y 164.
        QVERIFY(qAbs(countdown->x() + countdown->width() / 2 - current->width() / 2) <= 1);
        QVERIFY(qAbs(countdown->y() + countdown->height() / 2 - 164) <= 1);

        // Moving on to step 3 veils step 2 again and starts the countdown of 4 on step 3.
        panel.setOperateCount(3, 4);
        QVERIFY(panel.stepWgt(2)->isImageMark());
        QVERIFY(!panel.stepWgt(2)->isBackwardsShow());
        QVERIFY(!panel.stepWgt(3)->isImageMark());
        QCOMPARE(panel.stepWgt(3)->findChild<QLabel*>(QStringLiteral("countdown"))->text(), QStringLiteral("4"));
    }

    void showOperateStepRepaintsOnlyOnAChange()
    {
        QBaseDeviceOperateWgt panel;
        panel.resize(900, 470);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Paints left over from showing are handled before the counters attach, so only later
        // paints are counted.
        QCoreApplication::processEvents();
        PaintCounter first(panel.stepWgt(1));
        PaintCounter last(panel.stepWgt(3));

        // Switching the step display on repaints steps 1 and 3 once each and leaves step 2 marked.
        panel.setShowOperateStep(true);
        QVERIFY(panel.getIsShowOPerateStep());
        WAIT_FOR_COMPARE(first.count, 1);
        WAIT_FOR_COMPARE(last.count, 1);
        QVERIFY(panel.stepWgt(2)->isImageMark());

        // Setting the same value again changes nothing, so no further paint arrives during the 50
        // ms wait.
        panel.setShowOperateStep(true);
        EventWait::letStraysShow(50);
        QCOMPARE(first.count, 1);
        QCOMPARE(last.count, 1);
    }

    void showDeviceOperateLeavesThePanelAsItIs_data()
    {
        QTest::addColumn<QBaseDeviceOperateWgt::DeviceOperateType>("type");
        QTest::newRow("trust") << QBaseDeviceOperateWgt::OperateTrustComputer;
        QTest::newRow("find my") << QBaseDeviceOperateWgt::OperateFindMyOff;
        QTest::newRow("unrecognized") << QBaseDeviceOperateWgt::OperateUnrecognizedDevice;
        QTest::newRow("full disk access") << QBaseDeviceOperateWgt::OperateFullDiskAccess;
    }

    void showDeviceOperateLeavesThePanelAsItIs()
    {
        QFETCH(QBaseDeviceOperateWgt::DeviceOperateType, type);
        QBaseDeviceOperateWgt panel;
        panel.setTitle(QStringLiteral("Trust this computer"));
        panel.setStep(QStringLiteral("1. Unlock"), QString(), 0);
        panel.setOperateCount(1, 3);

        // For every operate type, the call leaves the title, the marks and the step-display flag
        // as they were set above.
        panel.setShowDeviceOperate(type);
        QCOMPARE(panel.stepWgt(1)->getDlgTitle(), QStringLiteral("1. Unlock"));
        QVERIFY(!panel.stepWgt(1)->isImageMark());
        QVERIFY(panel.stepWgt(2)->isImageMark());
        QVERIFY(!panel.getIsShowOPerateStep());
    }

    void panelLaysOutThreeColumnsWithConnectorsOnTheirBorders()
    {
        QBaseDeviceOperateWgt panel;
        panel.resize(900, 470);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Three equal columns from the width less 119: (900 - 119) / 3 = 260 by integer division.
        // Step n sits at x 60 + (n - 1) * 260 and y 105, with height 365.
        const int column = (900 - 119) / 3;
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(panel.stepWgt(n)->geometry(), QRect(60 + (n - 1) * column, 105, column, 470 - 105));
        QList<QWidget*> connectors;
        for (QWidget* child : panel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Direct children that are neither steps nor labels are the connectors.
            if (!qobject_cast<QOperateWgt*>(child) && !qobject_cast<QLabel*>(child))
                connectors << child;
        }
        QCOMPARE(connectors.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QWidget* connector = connectors.at(i);
            QVERIFY(!connector->size().isEmpty());
            // Each connector is centred on a column border, at x 320 and x 580.
            QCOMPARE(connector->x() + connector->width() / 2, (i + 1) * column + 60);
            // Connector tops follow 105 + (470 - 206 - h) / 2: for a height of 20 that is 105 +
            // 122 = 227.
            QCOMPARE(connector->y(), 105 + (470 - 206 - connector->height()) / 2);
        }
    }

    void textIsDrawnUnlessTheStepIsALink()
    {
        QOperateWgt step;
        step.setBackgrounColor(QColor(248, 248, 248));
        step.resize(240, 300);
        step.setDlgTitle(QStringLiteral("1. Tap here to read the help."));
        // textRect is the band the step paints its text into. Any non-ground pixel there means
        // text was drawn.
        const QRect band = step.textRect();
        QVERIFY(!isPlain(paintedStep(step), band, qRgb(248, 248, 248)));

        QSignalSpy links(&step, &QOperateWgt::linkActivated);
        // In link mode the step stops painting the text itself, and the band stays plain ground.
        step.setTextLink(true);
        QVERIFY(isPlain(paintedStep(step), band, qRgb(248, 248, 248)));

        step.show();
        QVERIFY(QTest::qWaitForWindowExposed(&step));
        auto* link = step.findChild<QLabel*>(QStringLiteral("link"));
        QVERIFY(link && link->isVisible());
        // The child label named "link" carries the text as an anchor whose href is 4.
        QVERIFY(link->text().contains(QStringLiteral("href = 4>Tap here")));
        // The label sits at x 5, 100 pixels above the step's bottom edge.
        QCOMPARE(link->pos(), QPoint(5, 300 - 100));
        // A click at x 8 lands on the start of the anchor text, and linkActivated then carries
        // "4".
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(8, link->height() / 2));
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.at(0).at(0).toString(), QStringLiteral("4"));

        // Out of link mode the step draws its text again and shows it once.
        step.setTextLink(false);
        // Leaving link mode hides the label and brings back the painted text, so the text appears
        // only once.
        QVERIFY(!link->isVisible());
        QVERIFY(!isPlain(paintedStep(step), band, qRgb(248, 248, 248)));
    }

    void aTextLongerThanItsBandGrowsTheBandUpwards()
    {
        QOperateWgt step;
        const QRgb ground = qRgb(248, 248, 248);
        step.setBackgrounColor(QColor(ground));
        step.resize(200, 300);
        // The text band is the bottom 40 rows, so aboveBand covers rows 0..259.
        step.setDrawTextBottom(40);
        const QRect aboveBand(0, 0, 200, 300 - 40);

        step.setDlgTitle(QStringLiteral("1. Short."));
        // A short text stays inside the band and leaves everything above it plain.
        QVERIFY(isPlain(paintedStep(step), aboveBand, ground));

        step.setDlgTitle(QStringLiteral("1. A translation that takes many more lines than the band of the step "
                                        "was made for, so that its last words would fall off the bottom edge."));
        const QImage image = paintedStep(step);
        // A text too long for the band grows upward into the rows above, while its last line still
        // ends within the bottom 20 rows.
        QVERIFY(!isPlain(image, aboveBand, ground));
        // The last line still ends inside the step.
        QVERIFY(!isPlain(image, QRect(0, 300 - 20, 200, 20), ground));
    }

    void thePictureStaysCentredWhenTheStepIsResized()
    {
        QOperateWgt step;
        const QRgb ground = qRgb(248, 248, 248);
        step.setBackgrounColor(QColor(ground));
        step.setLogoImage(picture("/image/DeviceState/recognized3.png"));
        step.setLogoRect(QRect(-1, 0, 0, 0));
        for (int width : {200, 420}) {
            step.resize(width, 300);
            // Only rows 0..150 are scanned, and the first and last non-ground columns mark the
            // picture's edges.
            const QPair<int, int> columns = paintedColumns(paintedStep(step), 0, 150, ground);
            QVERIFY2(columns.second > columns.first, "no picture drawn");
            const int leftGap = columns.first;
            const int rightGap = width - 1 - columns.second;
            // At both widths, 200 and 420, the left and right gaps differ by at most 2 pixels, so
            // the centring follows the resize.
            QVERIFY2(qAbs(leftGap - rightGap) <= 2, qPrintable(QStringLiteral("%1 %2").arg(leftGap).arg(rightGap)));
        }
    }
};

QTEST_MAIN(TestOperateStep)
#include "tst_operatestep.moc"
