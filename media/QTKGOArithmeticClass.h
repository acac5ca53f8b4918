#pragma once

#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QRectF>

// Plane geometry for frame masks: rotations, angles between points,
// distances, point-in-quadrilateral and where a line crosses a rectangle.
// "Degree" operations that take an angle take radians; "Angle" ones degrees.
class QTKGOArithmeticClass
{
public:
    static constexpr double kPi = 3.1415926535;
    static constexpr double kTwoPi = 6.283185307;

    QTKGOArithmeticClass() = default;

    static double degreesToRadians(double degrees);

    // Coordinates rounded half up.
    static void RotateFromDegree(QPoint* out, QPoint point, QPoint centre, double radians);
    static void RotateFromDegreeF(QPointF* out, QPointF point, QPointF centre, double radians);
    static QPointF RotateFromDegreeF(QPointF point, QPointF centre, double radians);
    // Coordinates truncated toward zero.
    static void RotateFromAngle(QPoint& out, QPoint point, QPoint centre, int degrees);
    static void RotateFromAngleF(QPointF& out, QPointF point, QPointF centre, double degrees);

    // Signed angle in degrees from p2 to p1 about the centre, within -180..180.
    static double RotateAngle(QPoint p1, QPoint p2, QPoint centre);
    static double RotateAngleF(QPointF p1, QPointF p2, QPointF centre);
    // Direction of p1 minus direction of p2 about the centre, in radians.
    static void RotateDegree(double* out, QPoint p1, QPoint p2, QPoint centre);
    static void RotateDegree(double* out, int x1, int y1, int x2, int y2, int cx, int cy);

    static double TwoPtDistance(const QPointF& a, const QPointF& b);
    static double TwoPtDistance(const QPoint& a, const QPoint& b);

    // Whether the point lies in the quadrilateral of the four corners (even-odd rule).
    static bool pointIsIntoRect(QPointF point, const QPointF* corners);
    static bool pointIsIntoRect(QPoint point, const QPoint* corners);

    // Direction from a to b in whole degrees, 0 to 359.
    static int calcTwoPointAngleF(QPointF a, QPointF b);

    // Where the infinite extension of the line crosses the rectangle's border;
    // a line touching one corner gives that corner twice.
    static bool getLineIntersectRectPoint(QLineF line, QRectF rect, QPointF* first, QPointF* second);
    static bool getPointAngleIntersectRectPoint(QPointF point, int degrees, QRectF rect, QPointF* first,
                                                QPointF* second);
};
