/*
 * Checks QTKMaskShapeCreator's mask builders by probing single pixels of masks drawn for a 40 by
 * 40 frame, with each shape placed in fractions of the frame. Each data row wraps one builder call
 * in a MaskMaker lambda, so a single test body can run them all. The probes expect opaque black on
 * the masked side and full transparency on the other, and the inside flag chooses which side is
 * masked. A second table checks that shapes lying wholly outside the frame, or a zero-width size,
 * make the builder return false and leave the caller's image as it was. The remaining slots pin
 * down the arc helper, the default mask size, the side of the frame a line lies on, and the line
 * built from a point and an angle.
 */
#include "QTKMaskShapeCreator.h"

#include <QPainterPath>
#include <QTest>

#include <cmath>
#include <functional>

using MaskMaker = std::function<bool(QImage&, const QSize&)>;
// Registering the callable type lets QTest store one builder per data row and hand it back through
// QFETCH.
Q_DECLARE_METATYPE(MaskMaker)

namespace {

// On 40 by 40 pixels a fraction f maps to pixel 40f, so the 0.25..0.75 rectangle used below covers
// pixels 10 to 30.
const QSize kFrame(40, 40);

bool isBlack(const QImage& image, QPoint pixel)
{
    // The match on opaque black is exact, so probes are kept away from antialiased edges, where
    // values fall in between.
    return image.pixel(pixel) == qRgba(0, 0, 0, 255);
}

bool isClear(const QImage& image, QPoint pixel)
{
    // Only alpha is tested, so any colour in a fully transparent pixel passes.
    return qAlpha(image.pixel(pixel)) == 0;
}

} // namespace

class tst_MaskShapes : public QObject
{
    Q_OBJECT

private slots:
    void shapes_data();
    void shapes();
    void shapeOutsideFrameLeavesImage_data();
    void shapeOutsideFrameLeavesImage();
    void bandIgnoresItsFlag();
    void shallowArc();
    void defaultMaskSize();
    void lineLocation_data();
    void lineLocation();
    void pointAngleLine();
};

void tst_MaskShapes::shapes_data()
{
    QTest::addColumn<MaskMaker>("make");
    QTest::addColumn<QList<QPoint>>("black");
    QTest::addColumn<QList<QPoint>>("clear");
    using C = QTKMaskShapeCreator;
    // The values are x, y, width and height as fractions: on the 40 pixel frame this is the square
    // from (10,10) to (30,30), centred on (20,20).
    const QRectF middle(0.25, 0.25, 0.5, 0.5);
    QTest::newRow("rectangle")
        << MaskMaker([=](QImage& i, const QSize& s) { return C::createRectMask(i, s, middle, 0, true); })
        << QList<QPoint>{{20, 20}, {11, 11}, {28, 28}} << QList<QPoint>{{2, 2}, {35, 20}, {20, 35}};
    QTest::newRow("frame minus rectangle")
        << MaskMaker([=](QImage& i, const QSize& s) { return C::createRectMask(i, s, middle, 0, false); })
        << QList<QPoint>{{2, 2}, {35, 20}} << QList<QPoint>{{20, 20}, {11, 11}};
    // Turned 45 degrees about (20,20), the square becomes a diamond holding the points with
    // |dx|+|dy| up to about 14.1. (20,7) gives 13 and is inside, while (11,11), near the old
    // corner, gives 18 and is outside.
    QTest::newRow("rectangle turned 45 degrees")
        << MaskMaker([=](QImage& i, const QSize& s) { return C::createRectMask(i, s, middle, 45, true); })
        << QList<QPoint>{{20, 20}, {20, 7}, {7, 20}} << QList<QPoint>{{11, 11}, {28, 28}};
    // The ellipse fills the square's inscribed circle of radius 10, so (20,11) at distance 9 is
    // inside, while (11,11), inside the square but 12.7 from the centre, is not.
    QTest::newRow("ellipse")
        << MaskMaker([=](QImage& i, const QSize& s) { return C::createCircleMask(i, s, middle, 0, true); })
        << QList<QPoint>{{20, 20}, {20, 11}, {11, 20}} << QList<QPoint>{{11, 11}, {29, 29}, {2, 2}};
    QTest::newRow("flat ellipse turned upright")
        << MaskMaker([](QImage& i, const QSize& s) {
               // Unturned, this spans x 4..36 and y 16..24; turned 90 degrees about its centre, it
               // spans y 4..36 and x 16..24, so (20,6) is covered and (6,20) is not.
               return C::createCircleMask(i, s, QRectF(0.1, 0.4, 0.8, 0.2), 90, true);
           })
        << QList<QPoint>{{20, 20}, {20, 6}, {20, 34}} << QList<QPoint>{{6, 20}, {34, 20}};
    // The two upper lobes at (14,14) and (26,14) are black, while the notch between them at (20,8)
    // and the lower corners of the square stay clear.
    QTest::newRow("heart")
        << MaskMaker([=](QImage& i, const QSize& s) { return C::createLoveMask(i, s, middle, 0, true); })
        << QList<QPoint>{{20, 22}, {14, 14}, {26, 14}} << QList<QPoint>{{20, 8}, {11, 29}, {29, 29}, {2, 2}};
    // The point above the centre lies on an arm, while (20,29) below it falls between arms, and
    // the square's corners stay clear.
    QTest::newRow("star")
        << MaskMaker([=](QImage& i, const QSize& s) { return C::createStarMask(i, s, middle, 0, true); })
        << QList<QPoint>{{20, 20}, {20, 13}} << QList<QPoint>{{11, 11}, {29, 11}, {20, 29}, {2, 2}};
    QTest::newRow("frame minus star")
        << MaskMaker([=](QImage& i, const QSize& s) { return C::createStarMask(i, s, middle, 0, false); })
        << QList<QPoint>{{11, 11}, {2, 2}} << QList<QPoint>{{20, 20}};
    // With point (0.5,0.5) and angle 0 the dividing line is y = 20; false paints the half below it
    // and true, in the next row, the half above.
    QTest::newRow("lower half plane")
        << MaskMaker([](QImage& i, const QSize& s) { return C::createLinerMask(i, s, {0.5, 0.5}, 0, false); })
        << QList<QPoint>{{5, 30}, {35, 35}} << QList<QPoint>{{5, 10}, {35, 2}};
    QTest::newRow("upper half plane")
        << MaskMaker([](QImage& i, const QSize& s) { return C::createLinerMask(i, s, {0.5, 0.5}, 0, true); })
        << QList<QPoint>{{5, 10}, {35, 2}} << QList<QPoint>{{5, 30}, {35, 35}};
    // At 90 degrees the line is upright through x = 10, and false then paints the left side:
    // (2,20) and (5,5) are black, (15,20) is clear.
    QTest::newRow("half plane turned upright")
        << MaskMaker([](QImage& i, const QSize& s) { return C::createLinerMask(i, s, {0.25, 0.5}, 90, false); })
        << QList<QPoint>{{2, 20}, {5, 5}} << QList<QPoint>{{15, 20}, {35, 35}};
    // The band between the parallel lines about the centre stays clear and both outer strips are
    // black; the flag's lack of effect is tested separately.
    QTest::newRow("band")
        << MaskMaker([](QImage& i, const QSize& s) {
               return C::createParallelLinesMask(i, s, {0.5, 0.5}, 0.2, 0, false);
           })
        << QList<QPoint>{{20, 5}, {20, 35}} << QList<QPoint>{{20, 20}, {2, 18}, {38, 22}};
    QTest::newRow("upright band")
        << MaskMaker([](QImage& i, const QSize& s) {
               return C::createParallelLinesMask(i, s, {0.5, 0.5}, 0.2, 90, false);
           })
        << QList<QPoint>{{5, 20}, {35, 20}} << QList<QPoint>{{20, 20}, {18, 2}, {22, 38}};
}

void tst_MaskShapes::shapes()
{
    QFETCH(MaskMaker, make);
    QFETCH(QList<QPoint>, black);
    QFETCH(QList<QPoint>, clear);
    // The mask starts null, so each builder must itself allocate an image of the given size in
    // premultiplied ARGB32.
    QImage mask;
    QVERIFY(make(mask, kFrame));
    QCOMPARE(mask.size(), kFrame);
    QCOMPARE(mask.format(), QImage::Format_ARGB32_Premultiplied);
    for (const QPoint& pixel : black)
        QVERIFY2(isBlack(mask, pixel), qPrintable(QStringLiteral("%1,%2 not black").arg(pixel.x()).arg(pixel.y())));
    for (const QPoint& pixel : clear)
        QVERIFY2(isClear(mask, pixel), qPrintable(QStringLiteral("%1,%2 not clear").arg(pixel.x()).arg(pixel.y())));
}

void tst_MaskShapes::shapeOutsideFrameLeavesImage_data()
{
    QTest::addColumn<MaskMaker>("make");
    using C = QTKMaskShapeCreator;
    // The rectangle starts at 1.5 of the frame on both axes, so the shape lies wholly beyond the
    // bottom-right corner; the 30 degree turn in the first row does not bring it back.
    const QRectF beyond(1.5, 1.5, 0.2, 0.2);
    QTest::newRow("rectangle") << MaskMaker(
        [=](QImage& i, const QSize& s) { return C::createRectMask(i, s, beyond, 30, true); });
    QTest::newRow("ellipse") << MaskMaker(
        [=](QImage& i, const QSize& s) { return C::createCircleMask(i, s, beyond, 0, false); });
    QTest::newRow("heart") << MaskMaker(
        [=](QImage& i, const QSize& s) { return C::createLoveMask(i, s, beyond, 0, true); });
    QTest::newRow("star") << MaskMaker(
        [=](QImage& i, const QSize& s) { return C::createStarMask(i, s, beyond, 0, true); });
    // A horizontal line half a frame above the top never crosses the frame.
    QTest::newRow("line above the frame") << MaskMaker(
        [](QImage& i, const QSize& s) { return C::createLinerMask(i, s, {0.5, -0.5}, 0, true); });
    // The upright band is centred one full frame to the left and is too narrow at 0.1 to reach it.
    QTest::newRow("band beside the frame") << MaskMaker(
        [](QImage& i, const QSize& s) { return C::createParallelLinesMask(i, s, {-1.0, 0.5}, 0.1, 90, true); });
    QTest::newRow("empty size") << MaskMaker([](QImage& i, const QSize&) {
        // The size passed in is ignored here: a zero width must fail even with a rectangle
        // covering the whole frame.
        return C::createRectMask(i, QSize(0, 40), QRectF(0, 0, 1, 1), 0, true);
    });
}

void tst_MaskShapes::shapeOutsideFrameLeavesImage()
{
    QFETCH(MaskMaker, make);
    // The image is non-null, 5 by 5, red and in another format, so a failing builder that resized,
    // reformatted or painted it would show up in the comparison.
    QImage image(5, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The copy shares data until the builder writes to image, which detaches it, so before keeps
    // the original pixels.
    const QImage before = image;
    QVERIFY(!make(image, kFrame));
    QCOMPARE(image, before);
}

void tst_MaskShapes::bandIgnoresItsFlag()
{
    QImage withFlag, withoutFlag;
    QVERIFY(QTKMaskShapeCreator::createParallelLinesMask(withFlag, kFrame, {0.3, 0.6}, 0.25, 20, true));
    QVERIFY(QTKMaskShapeCreator::createParallelLinesMask(withoutFlag, kFrame, {0.3, 0.6}, 0.25, 20, false));
    // Only the flag differs between the two calls, so equal images show that it has no effect on
    // parallel-lines masks.
    QCOMPARE(withFlag, withoutFlag);
}

void tst_MaskShapes::shallowArc()
{
    // With no painter passed, only the path is extended, starting from its current point (100,0).
    QPainterPath path(QPointF(100, 0));
    QTKMaskShapeCreator::drawArc(nullptr, QPointF(100, 0), QPointF(0, 0), 0.2, &path);
    // Within the curve approximation of so large a circle.
    QVERIFY(QLineF(path.currentPosition(), QPointF(0, 0)).length() < 0.5);
    // A chord of 100 under 0.2 radians bulges by about 100 / 2 * tan(0.05), not round the whole circle.
    const QRectF bounds = path.boundingRect();
    QVERIFY2(bounds.height() > 2 && bounds.height() < 3, qPrintable(QString::number(bounds.height())));
    QVERIFY(bounds.width() < 100.5);
    // With neither a painter nor a path, the call must simply return; the test only requires that
    // it does not crash.
    QTKMaskShapeCreator::drawArc(nullptr, QPointF(100, 0), QPointF(0, 0), 0.2, nullptr);
}

void tst_MaskShapes::defaultMaskSize()
{
    // The outputs are seeded with -1, so the zero results below show they were written, not left
    // alone.
    double w = -1, h = -1;
    QTKMaskShapeCreator::createDefaultMaskWH(1920, 1080, 16, 9, w, h);
    QCOMPARE(QPointF(w, h), QPointF(0.5, 0.5));
    // In these rows one side always comes out at 0.5: 1000 by 1000 with 1 and 2 gives 0.5 by 0.25,
    // and 1000 by 500 with 4 and 1 gives 0.25 by 0.5.
    QTKMaskShapeCreator::createDefaultMaskWH(1000, 1000, 1, 2, w, h);
    QCOMPARE(QPointF(w, h), QPointF(0.5, 0.25));
    QTKMaskShapeCreator::createDefaultMaskWH(1000, 500, 4, 1, w, h);
    QCOMPARE(QPointF(w, h), QPointF(0.25, 0.5));
    // A zero frame side or a zero ratio term yields 0 for both outputs instead of a division by
    // zero.
    QTKMaskShapeCreator::createDefaultMaskWH(0, 1080, 16, 9, w, h);
    QCOMPARE(QPointF(w, h), QPointF(0, 0));
    QTKMaskShapeCreator::createDefaultMaskWH(1920, 1080, 16, 0, w, h);
    QCOMPARE(QPointF(w, h), QPointF(0, 0));
}

void tst_MaskShapes::lineLocation_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("degrees");
    QTest::addColumn<int>("side");
    // The result is 0 when the line crosses the 100 by 100 frame, otherwise 1 or -1 by the side it
    // lies on. The sign follows the line's direction, so turning the line below the frame by 180
    // or -180 degrees flips -1 to 1.
    QTest::newRow("across the middle") << QPointF(0.5, 0.5) << 0 << 0;
    QTest::newRow("slanted across") << QPointF(0.5, 0.5) << 30 << 0;
    QTest::newRow("above the frame") << QPointF(0.5, -0.5) << 0 << 1;
    QTest::newRow("below the frame") << QPointF(0.5, 1.5) << 0 << -1;
    QTest::newRow("below, turned half round") << QPointF(0.5, 1.5) << 180 << 1;
    QTest::newRow("upright left of the frame") << QPointF(-0.5, 0.5) << 90 << -1;
    QTest::newRow("negative angle") << QPointF(0.5, 1.5) << -180 << 1;
}

void tst_MaskShapes::lineLocation()
{
    QFETCH(QPointF, point);
    QFETCH(int, degrees);
    QFETCH(int, side);
    QCOMPARE(QTKMaskShapeCreator::calcLineLocation(QSize(100, 100), point, degrees), side);
}

void tst_MaskShapes::pointAngleLine()
{
    // At 90 degrees from (10,10) the line runs vertically, 100 units each way, with p1 on the
    // smaller-y side.
    const QLineF line = QTKMaskShapeCreator::getPointAngleLine(QPointF(10, 10), 90);
    QVERIFY(QLineF(line.p1(), QPointF(10, -90)).length() < 1e-6);
    QVERIFY(QLineF(line.p2(), QPointF(10, 110)).length() < 1e-6);
}

QTEST_MAIN(tst_MaskShapes)
#include "tst_maskshapes.moc"
