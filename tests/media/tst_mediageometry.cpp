/*
 * Tests QMediaGeometryInterface's conversions between centre-relative, left-top and pixel
 * positions and its scale arithmetic. It also tests QTKGOArithmeticClass's helpers for rotations,
 * angles, distances, points in a quadrilateral and lines through a rectangle. Most of these
 * functions return through reference or pointer out-parameters, so outputs are seeded with -1 or a
 * sentinel to show whether they get written. Zero frame sides and zero factors are checked to give
 * zeros, and floating results are compared with tolerances. It runs without a GUI.
 */
#include "QMediaGeometryInterface.h"
#include "QTKGOArithmeticClass.h"

#include <QTest>

#include <array>
#include <cmath>

class tst_MediaGeometry : public QObject
{
    Q_OBJECT

private slots:
    void relativePositions_data();
    void relativePositions();
    void pixelPositions();
    void mediaScale_data();
    void mediaScale();
    void changeMediaScale();
    void rotations();
    void anglesBetweenPoints();
    void twoPointAngle_data();
    void twoPointAngle();
    void pointInQuadrilateral_data();
    void pointInQuadrilateral();
    void lineAcrossRectangle_data();
    void lineAcrossRectangle();
    void pointAngleAcrossRectangle();
};

void tst_MediaGeometry::relativePositions_data()
{
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPointF>("source");
    // convertToSource gives 0.5 + offset - size/2 on each axis, here 0.5 + 0 - 0.1 = 0.4; the
    // frame's pixel size only matters when a side is zero.
    QTest::newRow("centred box") << QRectF(0, 0, 0.2, 0.2) << QSize(1920, 1080) << QPointF(0.4, 0.4);
    // x: 0.5 + 0.1 - 0.2 = 0.4; y: 0.5 - 0.2 - 0.1 = 0.2.
    QTest::newRow("offset box") << QRectF(0.1, -0.2, 0.4, 0.2) << QSize(640, 480) << QPointF(0.4, 0.2);
    // A zero on either side sends both outputs to 0.
    QTest::newRow("frame without width") << QRectF(0, 0, 0.2, 0.2) << QSize(0, 1080) << QPointF(0, 0);
    QTest::newRow("frame without height") << QRectF(0.3, 0.3, 0.2, 0.2) << QSize(1920, 0) << QPointF(0, 0);
}

void tst_MediaGeometry::relativePositions()
{
    QFETCH(QRectF, box);
    QFETCH(QSize, frame);
    QFETCH(QPointF, source);
    double x = -1, y = -1;
    QMediaGeometryInterface::convertToSource(box.x(), box.y(), box.width(), box.height(), frame.width(),
                                             frame.height(), x, y);
    // Adding 1 to both sides keeps qFuzzyCompare usable, as it fails for values at or near zero.
    QVERIFY(qFuzzyCompare(x + 1, source.x() + 1) && qFuzzyCompare(y + 1, source.y() + 1));
    // Empty frames map everything to 0, which has no way back, so the round trip is skipped for
    // them.
    if (frame.isEmpty())
        return;
    double backX = -1, backY = -1;
    // convertToRelative inverts the mapping, so the box's own position must come back.
    QMediaGeometryInterface::convertToRelative(x, y, box.width(), box.height(), frame.width(), frame.height(),
                                               backX, backY);
    QVERIFY(qFuzzyCompare(backX + 1, box.x() + 1) && qFuzzyCompare(backY + 1, box.y() + 1));

    double cx = 0, cy = 0, lx = 0, ly = 0;
    // These checks do not depend on the row data: the centre is left-top plus half the size (0.1 +
    // 0.2 and 0.2 + 0.3), and centerToLeftTop subtracts it again.
    QMediaGeometryInterface::leftTopToCenter(0.1, 0.2, 0.4, 0.6, cx, cy);
    QCOMPARE(QPointF(cx, cy), QPointF(0.3, 0.5));
    QMediaGeometryInterface::centerToLeftTop(cx, cy, 0.4, 0.6, lx, ly);
    QCOMPARE(QPointF(lx, ly), QPointF(0.1, 0.2));
}

void tst_MediaGeometry::pixelPositions()
{
    int x = -1, y = -1;
    // The factor multiplies the pixel position, and 0 behaves like 1: 0.5 of 1920 is 960.
    QMediaGeometryInterface::getResolutionSourcePos(0.5, 0.5, 0, 1920, 1080, x, y);
    QCOMPARE(QPoint(x, y), QPoint(960, 540));
    // With factor 2, 0.25 × 1920 × 2 gives 960 and 0.5 × 1080 × 2 gives 1080.
    QMediaGeometryInterface::getResolutionSourcePos(0.25, 0.5, 2, 1920, 1080, x, y);
    QCOMPARE(QPoint(x, y), QPoint(960, 1080));
    // Truncated toward zero, also below zero.
    QMediaGeometryInterface::getResolutionSourcePos(0.0009, -0.0009, 1, 1000, 1000, x, y);
    QCOMPARE(QPoint(x, y), QPoint(0, 0));
    // A zero frame width gives (0,0) for both coordinates.
    QMediaGeometryInterface::getResolutionSourcePos(0.5, 0.5, 1, 0, 1080, x, y);
    QCOMPARE(QPoint(x, y), QPoint(0, 0));

    double rx = -1, ry = -1;
    QMediaGeometryInterface::getResolutionRelativePos(960, 540, 0, 1920, 1080, rx, ry);
    QCOMPARE(QPointF(rx, ry), QPointF(0.5, 0.5));
    // The inverse divides by the factor: 960 / 1920 / 2 = 0.25.
    QMediaGeometryInterface::getResolutionRelativePos(960, 540, 2, 1920, 1080, rx, ry);
    QCOMPARE(QPointF(rx, ry), QPointF(0.25, 0.25));
    QMediaGeometryInterface::getResolutionRelativePos(960, 540, 1, 1920, 0, rx, ry);
    QCOMPARE(QPointF(rx, ry), QPointF(0, 0));
}

void tst_MediaGeometry::mediaScale_data()
{
    QTest::addColumn<QVector<double>>("arguments");
    QTest::addColumn<double>("percent");
    // The arguments are two widths and heights followed by two factors, and the result is a
    // percentage: 1920 over 960 is 2, or 200.
    QTest::newRow("twice the size") << QVector<double>{1920, 1080, 960, 540, 1, 1} << 200.0;
    // The larger of the width and height ratios wins: 300 over 100 against 100 over 100 gives 300.
    QTest::newRow("height ratio larger") << QVector<double>{100, 300, 100, 100, 1, 1} << 300.0;
    QTest::newRow("width ratio larger") << QVector<double>{300, 100, 100, 100, 1, 1} << 300.0;
    // The first factor multiplies the result: equal sides with factors 2 and 1 give 200.
    QTest::newRow("factors count") << QVector<double>{100, 100, 100, 100, 2, 1} << 200.0;
    QTest::newRow("near tie goes to the width") << QVector<double>{100, 100.0000000001, 100, 100, 1, 1} << 100.0;
    // A first side this close to zero yields 0, even though the height ratio alone would give 100.
    QTest::newRow("first side nearly 0") << QVector<double>{1e-7, 100, 100, 100, 1, 1} << 0.0;
    // Zero divisors, whether a target side or the second factor, give 0 instead of a division.
    QTest::newRow("target side 0") << QVector<double>{100, 100, 0, 100, 1, 1} << 0.0;
    QTest::newRow("factor 0") << QVector<double>{100, 100, 100, 100, 1, 0} << 0.0;
}

void tst_MediaGeometry::mediaScale()
{
    QFETCH(QVector<double>, arguments);
    QFETCH(double, percent);
    const double scale = QMediaGeometryInterface::getMediaScale(arguments[0], arguments[1], arguments[2],
                                                                arguments[3], arguments[4], arguments[5]);
    QVERIFY2(std::fabs(scale - percent) < 1e-6, qPrintable(QString::number(scale)));
}

void tst_MediaGeometry::changeMediaScale()
{
    double x = 0, y = 0;
    // Relative values are scaled by the new scale over the old one: 200 / 100 doubles 0.2 and 0.3
    // to 0.4 and 0.6.
    QMediaGeometryInterface::changeMediaScale(0.2, 0.3, 100, 200, 1920, 1080, x, y);
    QVERIFY(std::fabs(x - 0.4) < 1e-9 && std::fabs(y - 0.6) < 1e-9);
    // An unset old scale counts as 1.
    QMediaGeometryInterface::changeMediaScale(0.2, 0.3, 0, 2, 1920, 1080, x, y);
    QVERIFY(std::fabs(x - 0.4) < 1e-9 && std::fabs(y - 0.6) < 1e-9);
    // A zero x leaves both coordinates as given, and so does a zero frame width below.
    QMediaGeometryInterface::changeMediaScale(0, 0.3, 100, 200, 1920, 1080, x, y);
    QCOMPARE(QPointF(x, y), QPointF(0, 0.3));
    QMediaGeometryInterface::changeMediaScale(0.2, 0.3, 100, 200, 0, 1080, x, y);
    QCOMPARE(QPointF(x, y), QPointF(0.2, 0.3));
}

void tst_MediaGeometry::rotations()
{
    QPoint truncated;
    // RotateFromAngle takes degrees and truncates: 10 cos 30 = 8.66 gives 8, and 10 sin 30,
    // computed just under 5, gives 4.
    QTKGOArithmeticClass::RotateFromAngle(truncated, QPoint(10, 0), QPoint(0, 0), 30);
    QCOMPARE(truncated, QPoint(8, 4));
    QPoint rounded;
    // RotateFromDegree takes radians and rounds, so the same turn gives (9,5).
    QTKGOArithmeticClass::RotateFromDegree(&rounded, QPoint(10, 0), QPoint(0, 0), QTKGOArithmeticClass::kPi / 6);
    QCOMPARE(rounded, QPoint(9, 5));

    // Clockwise on the screen, about the given centre.
    QPointF turned;
    QTKGOArithmeticClass::RotateFromAngleF(turned, QPointF(20, 10), QPointF(10, 10), 90);
    QVERIFY(QLineF(turned, QPointF(10, 20)).length() < 1e-6);
    QPointF byPointer;
    QTKGOArithmeticClass::RotateFromDegreeF(&byPointer, QPointF(20, 10), QPointF(10, 10),
                                            QTKGOArithmeticClass::kPi);
    QVERIFY(QLineF(byPointer, QPointF(0, 10)).length() < 1e-6);
    // The overload that returns a value must agree exactly with the pointer form.
    const QPointF returned = QTKGOArithmeticClass::RotateFromDegreeF(QPointF(20, 10), QPointF(10, 10),
                                                                    QTKGOArithmeticClass::kPi);
    QCOMPARE(returned, byPointer);
}

void tst_MediaGeometry::anglesBetweenPoints()
{
    // This is the signed turn from the first point to the second about the centre: (0,10) to
    // (10,0) is -90, and the reverse is 90.
    QCOMPARE(qRound(QTKGOArithmeticClass::RotateAngle(QPoint(0, 10), QPoint(10, 0), QPoint(0, 0))), -90);
    QCOMPARE(qRound(QTKGOArithmeticClass::RotateAngleF(QPointF(10, 0), QPointF(0, 10), QPointF(0, 0))), 90);
    // Differences beyond half a turn wrap into -180..180.
    QCOMPARE(qRound(QTKGOArithmeticClass::RotateAngleF(QPointF(-1, -10), QPointF(1, -10), QPointF(0, 0))), 11);

    double radians = 0;
    // (10, 0) lies at 2 pi by the slope rule; (0, -10) is moved to x = 1 and lies at atan(10).
    QTKGOArithmeticClass::RotateDegree(&radians, QPoint(10, 0), QPoint(0, -10), QPoint(0, 0));
    QVERIFY(std::fabs(radians - (QTKGOArithmeticClass::kTwoPi - std::atan(10.0))) < 1e-9);
    double fromInts = 0;
    // The six-integer overload takes the coordinates one by one; its radian result is checked
    // against a closed form rather than rounded.
    QTKGOArithmeticClass::RotateDegree(&fromInts, -10, 0, 0, 10, 0, 0);
    QVERIFY(std::fabs(fromInts - (QTKGOArithmeticClass::kPi - (QTKGOArithmeticClass::kTwoPi - std::atan(10.0))))
            < 1e-9);

    // A 3-4-5 triangle is used for both the floating and the integer overloads.
    QCOMPARE(QTKGOArithmeticClass::TwoPtDistance(QPointF(0, 0), QPointF(3, 4)), 5.0);
    QCOMPARE(QTKGOArithmeticClass::TwoPtDistance(QPoint(1, 1), QPoint(4, 5)), 5.0);
}

void tst_MediaGeometry::twoPointAngle_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("degrees");
    // Angles are whole degrees from 0 to 359, measured with y growing downward, so straight down
    // is 90 and straight up is 270.
    QTest::newRow("right") << QPointF(1, 0) << 0;
    QTest::newRow("down") << QPointF(0, 1) << 90;
    QTest::newRow("left") << QPointF(-1, 0) << 180;
    QTest::newRow("up") << QPointF(0, -1) << 270;
    // atan(10/1000) is about 0.57 degrees above the x axis, which gives 359.43 and rounds to 359.
    QTest::newRow("just above right") << QPointF(1000, -10) << 359;
    // 1/1000 gives about 0.06 degrees above the axis, so 359.94 rounds to 360, which must wrap to
    // 0.
    QTest::newRow("rounded to whole degrees") << QPointF(1000, -1) << 0;
}

void tst_MediaGeometry::twoPointAngle()
{
    QFETCH(QPointF, to);
    QFETCH(int, degrees);
    QCOMPARE(QTKGOArithmeticClass::calcTwoPointAngleF(QPointF(0, 0), to), degrees);
}

void tst_MediaGeometry::pointInQuadrilateral_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");
    QTest::newRow("centre") << QPointF(5, 5) << true;
    QTest::newRow("right of it") << QPointF(15, 5) << false;
    QTest::newRow("left of it") << QPointF(-1, 5) << false;
    QTest::newRow("above it") << QPointF(5, -3) << false;
    // Inside the diamond means |x-5| + |y-5| is at most 5: (5,1) gives 4, (1,1) gives 8 and (2,5)
    // gives 3.
    QTest::newRow("near the top corner") << QPointF(5, 1) << true;
    QTest::newRow("beside the top corner") << QPointF(1, 1) << false;
    QTest::newRow("level with the side corners") << QPointF(2, 5) << true;
    QTest::newRow("level with a side corner, outside") << QPointF(11, 5) << false;
}

void tst_MediaGeometry::pointInQuadrilateral()
{
    QFETCH(QPointF, point);
    QFETCH(bool, inside);
    // A diamond, so that every edge is slanted.
    const std::array<QPointF, 4> diamond = {QPointF(5, 0), QPointF(10, 5), QPointF(5, 10), QPointF(0, 5)};
    // The array is read as four corners in order. The integer overload gets the same points, all
    // of them whole numbers, so toPoint changes nothing.
    QCOMPARE(QTKGOArithmeticClass::pointIsIntoRect(point, diamond.data()), inside);
    const std::array<QPoint, 4> diamondInts = {QPoint(5, 0), QPoint(10, 5), QPoint(5, 10), QPoint(0, 5)};
    QCOMPARE(QTKGOArithmeticClass::pointIsIntoRect(point.toPoint(), diamondInts.data()), inside);
}

void tst_MediaGeometry::lineAcrossRectangle_data()
{
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<bool>("crosses");
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("second");
    // This sentinel is for rows where no intersection is expected; the test seeds both outputs
    // with the same value.
    const QPointF none(-99, -99);
    // The line is extended beyond its segment, so a segment from x 10 to 20 still meets both sides
    // of the 100 by 100 rectangle.
    QTest::newRow("horizontal") << QLineF(10, 50, 20, 50) << true << QPointF(0, 50) << QPointF(100, 50);
    QTest::newRow("vertical") << QLineF(30, 10, 30, 20) << true << QPointF(30, 0) << QPointF(30, 100);
    QTest::newRow("diagonal through two corners") << QLineF(0, 0, 100, 100) << true << QPointF(0, 0)
                                                  << QPointF(100, 100);
    // A line touching only the corner counts as crossing, with both points at that corner.
    QTest::newRow("touching one corner") << QLineF(10, -10, -10, 10) << true << QPointF(0, 0) << QPointF(0, 0);
    // A miss returns false and must leave both outputs at their seeded value.
    QTest::newRow("missing it") << QLineF(0, 150, 100, 150) << false << none << none;
}

void tst_MediaGeometry::lineAcrossRectangle()
{
    QFETCH(QLineF, line);
    QFETCH(bool, crosses);
    QFETCH(QPointF, first);
    QFETCH(QPointF, second);
    QPointF a(-99, -99), b(-99, -99);
    QCOMPARE(QTKGOArithmeticClass::getLineIntersectRectPoint(line, QRectF(0, 0, 100, 100), &a, &b), crosses);
    QVERIFY2(QLineF(a, first).length() < 1e-6, qPrintable(QStringLiteral("%1,%2").arg(a.x()).arg(a.y())));
    QVERIFY2(QLineF(b, second).length() < 1e-6, qPrintable(QStringLiteral("%1,%2").arg(b.x()).arg(b.y())));
}

void tst_MediaGeometry::pointAngleAcrossRectangle()
{
    QPointF a, b;
    // The line through (50,20) at 90 degrees is vertical and yields the top edge point first, then
    // the bottom one.
    QVERIFY(QTKGOArithmeticClass::getPointAngleIntersectRectPoint(QPointF(50, 20), 90, QRectF(0, 0, 100, 100), &a,
                                                                  &b));
    QVERIFY(QLineF(a, QPointF(50, 0)).length() < 1e-6);
    QVERIFY(QLineF(b, QPointF(50, 100)).length() < 1e-6);
    // At 0 degrees through (50,-20), the line is horizontal above the rectangle and misses it.
    QVERIFY(!QTKGOArithmeticClass::getPointAngleIntersectRectPoint(QPointF(50, -20), 0, QRectF(0, 0, 100, 100),
                                                                   &a, &b));
}

QTEST_GUILESS_MAIN(tst_MediaGeometry)
#include "tst_mediageometry.moc"
