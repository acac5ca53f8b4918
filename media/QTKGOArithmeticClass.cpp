/*
 * Plane geometry helpers in Qt's y-down coordinates: rotating points about a centre, angles
 * between points, distances, a point-in-quadrilateral test, and the points where a line, or a
 * point with an angle, meets a rectangle's edges. Integer overloads convert to floating point and
 * reuse the same helpers; they differ only in how they round the result.
 */
#include "QTKGOArithmeticClass.h"

#include <QRect>

#include <array>
#include <cmath>

namespace {

QPointF rotated(QPointF point, QPointF centre, double radians)
{
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double dx = point.x() - centre.x();
    const double dy = point.y() - centre.y();
    // Standard rotation. With y pointing down, a positive angle turns clockwise on screen.
    // Example: (1,0) about (0,0) by pi/2 gives (0,1), directly below.
    return {centre.x() + c * dx - s * dy, centre.y() + s * dx + c * dy};
}

double signedAngleDegrees(QPointF p1, QPointF p2, QPointF centre)
{
    // atan2 takes x first, so angles are measured from the +y axis.
    const double a1 = std::atan2(p1.x() - centre.x(), p1.y() - centre.y());
    const double a2 = std::atan2(p2.x() - centre.x(), p2.y() - centre.y());
    // The difference is wrapped into [-pi, pi] and returned in degrees. Example: p1=(1,0),
    // p2=(0,1) about the origin gives pi/2 - 0, which is 90.
    double d = a1 - a2;
    if (d > QTKGOArithmeticClass::kPi)
        d -= QTKGOArithmeticClass::kTwoPi;
    if (d < -QTKGOArithmeticClass::kPi)
        d += QTKGOArithmeticClass::kTwoPi;
    return d * 180 / QTKGOArithmeticClass::kPi;
}

// Direction of p about the centre by the slope rule; a vertical slope is
// avoided by moving x one step.
double slopeDirection(int x, int y, int cx, int cy)
{
    // Example: the point (cx, cy+1) is treated as (cx+1, cy+1).
    const double px = x == cx ? x + 1 : x;
    const double t = std::atan(double(y - cy) / (px - cx));
    if (px < cx)
        return QTKGOArithmeticClass::kPi - t;
    if (y < cy)
        return -t;
    return QTKGOArithmeticClass::kTwoPi - t;
}

bool nearlySame(QPointF a, QPointF b)
{
    return std::fabs(a.x() - b.x()) < 1e-12 && std::fabs(a.y() - b.y()) < 1e-12;
}

} // namespace

double QTKGOArithmeticClass::degreesToRadians(double degrees)
{
    return degrees * kPi / 180;
}

void QTKGOArithmeticClass::RotateFromDegree(QPoint* out, QPoint point, QPoint centre, double radians)
{
    // Adding 0.5 and truncating rounds non-negative results, so 2.6 becomes 3. Results between -1
    // and 0 truncate towards zero, so -1.2 becomes 0.
    const QPointF r = rotated(point, centre, radians);
    *out = QPoint(int(r.x() + 0.5), int(r.y() + 0.5));
}

void QTKGOArithmeticClass::RotateFromDegreeF(QPointF* out, QPointF point, QPointF centre, double radians)
{
    *out = rotated(point, centre, radians);
}

QPointF QTKGOArithmeticClass::RotateFromDegreeF(QPointF point, QPointF centre, double radians)
{
    return rotated(point, centre, radians);
}

void QTKGOArithmeticClass::RotateFromAngle(QPoint& out, QPoint point, QPoint centre, int degrees)
{
    const QPointF r = rotated(point, centre, degreesToRadians(degrees));
    // Truncates without rounding, unlike RotateFromDegree: 2.9 becomes 2.
    out = QPoint(int(r.x()), int(r.y()));
}

void QTKGOArithmeticClass::RotateFromAngleF(QPointF& out, QPointF point, QPointF centre, double degrees)
{
    out = rotated(point, centre, degreesToRadians(degrees));
}

double QTKGOArithmeticClass::RotateAngle(QPoint p1, QPoint p2, QPoint centre)
{
    return signedAngleDegrees(p1, p2, centre);
}

double QTKGOArithmeticClass::RotateAngleF(QPointF p1, QPointF p2, QPointF centre)
{
    return signedAngleDegrees(p1, p2, centre);
}

void QTKGOArithmeticClass::RotateDegree(double* out, QPoint p1, QPoint p2, QPoint centre)
{
    RotateDegree(out, p1.x(), p1.y(), p2.x(), p2.y(), centre.x(), centre.y());
}

void QTKGOArithmeticClass::RotateDegree(double* out, int x1, int y1, int x2, int y2, int cx, int cy)
{
    *out = slopeDirection(x1, y1, cx, cy) - slopeDirection(x2, y2, cx, cy);
}

double QTKGOArithmeticClass::TwoPtDistance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

double QTKGOArithmeticClass::TwoPtDistance(const QPoint& a, const QPoint& b)
{
    return TwoPtDistance(QPointF(a), QPointF(b));
}

// Casts a ray to the right and counts the edges it crosses; an odd count means inside. The corners
// must be given in order around the shape, which may be any quadrilateral.
bool QTKGOArithmeticClass::pointIsIntoRect(QPointF point, const QPointF* corners)
{
    int crossings = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = corners[i];
        const QPointF b = corners[(i + 1) % 4];
        // A horizontal edge is skipped; it would divide by zero below and cannot be crossed by a
        // horizontal ray.
        if (a.y() == b.y())
            continue;
        // Half-open, so that a corner level with the point counts once.
        if (point.y() < qMin(a.y(), b.y()) || point.y() >= qMax(a.y(), b.y()))
            continue;
        const double x = a.x() + (point.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
        if (x > point.x())
            ++crossings;
    }
    return crossings % 2 == 1;
}

bool QTKGOArithmeticClass::pointIsIntoRect(QPoint point, const QPoint* corners)
{
    const std::array<QPointF, 4> cornersF = {corners[0], corners[1], corners[2], corners[3]};
    return pointIsIntoRect(QPointF(point), cornersF.data());
}

int QTKGOArithmeticClass::calcTwoPointAngleF(QPointF a, QPointF b)
{
    // Adding 0.5 then truncating rounds the angle. Example: b directly below a gives 90.5, so 90.
    // An angle of -0.7 becomes -0.2, then 359.8, so 359.
    double degrees = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / kPi + 0.5;
    if (degrees < 0)
        degrees += 360;
    return int(degrees);
}

bool QTKGOArithmeticClass::getLineIntersectRectPoint(QLineF line, QRectF rect, QPointF* first, QPointF* second)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    enum { Top, Left, Right, Bottom };
    const std::array<QLineF, 4> edges = {QLineF(x, y, x + w, y), QLineF(x, y, x, y + h),
                                         QLineF(x + w, y, x + w, y + h), QLineF(x, y + h, x + w, y + h)};

    // Directions snap to whole degrees.
    double direction = std::atan2(line.dy(), line.dx()) * 180 / kPi + 0.5;
    if (direction < 0)
        direction += 360;
    const double t = degreesToRadians(int(direction));
    // The probe runs twice the diagonal each way from the middle of the line.
    const double reach = 2 * std::hypot(w, h);
    const QPointF middle = line.center();
    const QPointF along(reach * std::cos(t), reach * std::sin(t));
    const QLineF probe(middle + along, middle - along);

    // Misses are parked at (x-5, y-5), which lies outside the box checked below, so they are never
    // reported.
    const QPointF standOff(x - 5, y - 5);
    std::array<QPointF, 4> points;
    for (int i = 0; i < 4; ++i) {
        if (probe.intersects(edges[i], &points[i]) != QLineF::BoundedIntersection)
            points[i] = standOff;
    }
    // A corner is found by both of its edges; keep it once.
    const std::array<std::pair<int, int>, 4> corners = {
        std::make_pair(Left, Top), std::make_pair(Right, Top), std::make_pair(Left, Bottom),
        std::make_pair(Right, Bottom)};
    for (const auto& [side, other] : corners) {
        // Only the Left or Right copy is parked; the Top or Bottom copy of the corner stays.
        if (nearlySame(points[side], points[other]))
            points[side] = standOff;
    }

    // The box is widened by about one pixel so that points on the right and bottom edges still
    // pass QRect::contains.
    const QRect box(int(x + 0.5), int(y + 0.5), int(w + 1.5), int(h + 1.5));
    int found = 0;
    // Points are taken in Top, Left, Right, Bottom order, and at most two are kept.
    for (const QPointF& point : points) {
        if (found == 2)
            break;
        if (!box.contains(QPoint(int(point.x() + 1e-5), int(point.y() + 1e-5))))
            continue;
        *(found == 0 ? first : second) = point;
        ++found;
    }
    // A single hit is copied into second, so both outputs are valid whenever true is returned.
    if (found == 1)
        *second = *first;
    return found > 0;
}

bool QTKGOArithmeticClass::getPointAngleIntersectRectPoint(QPointF point, int degrees, QRectF rect,
                                                           QPointF* first, QPointF* second)
{
    const double t = degreesToRadians(degrees);
    // A 50-unit segment ending at point in the given direction. Its middle lies on the same line
    // through point, so the probe follows that line.
    const QLineF line(point - 50 * QPointF(std::cos(t), std::sin(t)), point);
    return getLineIntersectRectPoint(line, rect, first, second);
}
