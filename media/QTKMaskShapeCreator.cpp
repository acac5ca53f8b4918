/*
 * Builds mask images by drawing each shape as a QPainterPath in frame pixels and passing it to
 * paintMask, which either clips it to the frame or cuts it out of the frame, then fills that
 * region opaque black on a transparent image. Relative points and rectangles are scaled to pixels
 * first by inPixels. Shapes built around the origin (ellipse, heart) are flattened, turned and
 * moved by placed. The line, band, rectangle and star masks turn their corner points about a
 * centre with turned. calcLineLocation and getPointAngleLine measure a line against the frame
 * without painting anything.
 */
#include "QTKMaskShapeCreator.h"

#include "QKvAnyUtiliy.h"
#include "QTKGOArithmeticClass.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Shape paints the part of the shape inside the frame; FrameMinusShape paints the frame with the
// shape cut out.
enum class Paint { Shape, FrameMinusShape };

// Wraps the output-parameter rotation so a point can be turned inline, by degrees about centre.
QPointF turned(QPointF point, QPointF centre, double degrees)
{
    QPointF out;
    QTKGOArithmeticClass::RotateFromAngleF(out, point, centre, degrees);
    return out;
}

// A rectangle reaching this far either way from a point inside the frame covers the whole frame;
// for example, 1920 x 1080 gives about 2202.9.
double diagonal(const QSize& size)
{
    return std::hypot(size.width(), size.height());
}

// For example, (0.5, 0.25) in a 1920 x 1080 frame becomes (960, 270).
QPointF inPixels(const QSize& size, QPointF relative)
{
    return {relative.x() * size.width(), relative.y() * size.height()};
}

// Position and size scale alike, so (0.25, 0.25, 0.5, 0.5) in 1920 x 1080 becomes (480, 270, 960,
// 540).
QRectF inPixels(const QSize& size, QRectF relative)
{
    return {relative.x() * size.width(), relative.y() * size.height(), relative.width() * size.width(),
            relative.height() * size.height()};
}

// Closing joins the last corner to the first; the fill rule decides how an outline that crosses
// itself is filled.
QPainterPath polygonPath(const QPolygonF& polygon, Qt::FillRule rule = Qt::OddEvenFill)
{
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    path.setFillRule(rule);
    return path;
}

// A shape built around (0, 0), flattened, turned by the angle and moved to the centre.
QPainterPath placed(const QPainterPath& shape, QPointF centre, int degrees, Qt::FillRule rule)
{
    // toFillPolygon flattens curves into straight segments, so each vertex can be turned about the
    // origin, where the shape was built, and then shifted to the centre.
    QPolygonF moved;
    for (const QPointF& point : shape.toFillPolygon())
        moved << turned(point, QPointF(0, 0), degrees) + centre;
    return polygonPath(moved, rule);
}

// The common steps of every mask: a cleared image, the shape (or the frame
// without it) in opaque black, and the output written only on success.
bool paintMask(QImage& image, const QSize& size, const QPainterPath& shape, Paint what, bool mustMeetFrame)
{
    // The intersection test runs before any painting, so a miss leaves the caller's image
    // untouched.
    const QRectF frame(0, 0, size.width(), size.height());
    if (mustMeetFrame && !shape.intersects(frame))
        return false;
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    // Starting fully transparent means only the filled region is opaque in the result.
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath framePath;
    framePath.addRect(frame);
    // Intersecting or subtracting against the frame rectangle keeps shapes that reach a diagonal
    // beyond the frame within the image.
    const QPainterPath region =
        what == Paint::Shape ? framePath.intersected(shape) : framePath.subtracted(shape);
    painter.fillPath(region, QBrush(Qt::black, Qt::SolidPattern));
    painter.end();
    // The image is assigned only after the painter has ended.
    image = mask;
    return true;
}

bool sizeIsEmpty(const QSize& size)
{
    // Only a side of exactly zero counts as empty here.
    return size.width() == 0 || size.height() == 0;
}

Paint insideOrOut(bool inside)
{
    return inside ? Paint::Shape : Paint::FrameMinusShape;
}

// A rectangle of the given half-length and height around the centre line
// through `centre`, turned by the angle.
QPolygonF turnedRect(QPointF centre, double left, double top, double right, double bottom, int degrees)
{
    // Corners go top-left, top-right, bottom-right, bottom-left, so the polygon never crosses
    // itself; each is turned about centre, which need not be the rectangle's middle.
    QPolygonF polygon;
    for (const QPointF& corner : {QPointF(left, top), QPointF(right, top), QPointF(right, bottom),
                                  QPointF(left, bottom)})
        polygon << turned(corner, centre, degrees);
    return polygon;
}

} // namespace

bool QTKMaskShapeCreator::createLinerMask(QImage& image, const QSize& size, QPointF point, int degrees,
                                          bool inverted)
{
    if (sizeIsEmpty(size))
        return false;
    const QPointF p = inPixels(size, point);
    QPointF a, b;
    // When the line through p at this angle misses the frame there is no half inside it, and the
    // call returns false.
    if (!QTKGOArithmeticClass::getPointAngleIntersectRectPoint(p, degrees, QRectF(QPointF(0, 0), size), &a, &b))
        return false;
    // The midpoint of the two border crossings lies on the line inside the frame. A rectangle of
    // half-width d and depth d hanging from it, turned by the angle, therefore covers one whole
    // side of the line within the frame; 100 x 100 gives d ≈ 141.4.
    const QPointF m = (a + b) / 2;
    const double d = diagonal(size);
    const QPolygonF half = turnedRect(m, m.x() - d, m.y(), m.x() + d, m.y() + d, degrees);
    return paintMask(image, size, polygonPath(half), inverted ? Paint::FrameMinusShape : Paint::Shape, true);
}

bool QTKMaskShapeCreator::createParallelLinesMask(QImage& image, const QSize& size, QPointF point,
                                                  double thickness, int degrees, bool /*flag*/)
{
    if (sizeIsEmpty(size))
        return false;
    const QPointF p = inPixels(size, point);
    // Thickness is a fraction of the frame height: 0.1 in 1920 x 1080 gives t = 108, so each edge
    // lies 54 px from p.
    const double t = thickness * size.height();
    const QRectF frame(QPointF(0, 0), size);
    QPointF a, b;
    // Each band edge is the point t/2 above or below p, turned about p, taken at the band's angle;
    // false only when neither edge line crosses the frame.
    const bool crosses =
        QTKGOArithmeticClass::getPointAngleIntersectRectPoint(turned(p - QPointF(0, t / 2), p, degrees), degrees,
                                                              frame, &a, &b)
        || QTKGOArithmeticClass::getPointAngleIntersectRectPoint(turned(p + QPointF(0, t / 2), p, degrees),
                                                                 degrees, frame, &a, &b);
    if (!crosses)
        return false;
    const double d = diagonal(size);
    const QPolygonF band = turnedRect(p, p.x() - d, p.y() - t / 2, p.x() + d, p.y() + t / 2, degrees);
    // mustMeetFrame is false here, so the crossing test above is the only check against the frame.
    return paintMask(image, size, polygonPath(band), Paint::FrameMinusShape, false);
}

bool QTKMaskShapeCreator::createRectMask(QImage& image, const QSize& size, QRectF rect, int degrees, bool inside)
{
    if (sizeIsEmpty(size))
        return false;
    const QRectF r = inPixels(size, rect);
    QPolygonF corners = turnedRect(r.center(), r.left(), r.top(), r.right(), r.bottom(), degrees);
    // Each turned corner is cut toward zero to whole pixels; for example, (10.7, -3.4) becomes
    // (10, -3).
    for (QPointF& corner : corners)
        corner = QPointF(int(corner.x()), int(corner.y()));
    return paintMask(image, size, polygonPath(corners), insideOrOut(inside), true);
}

bool QTKMaskShapeCreator::createCircleMask(QImage& image, const QSize& size, QRectF rect, int degrees,
                                           bool inside)
{
    if (sizeIsEmpty(size))
        return false;
    const QRectF r = inPixels(size, rect);
    QPainterPath ellipse;
    // Built centred on the origin so placed can turn it about its own centre before moving it to
    // the rectangle's centre.
    ellipse.addEllipse(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()));
    return paintMask(image, size, placed(ellipse, r.center(), degrees, Qt::OddEvenFill), insideOrOut(inside),
                     true);
}

bool QTKMaskShapeCreator::createLoveMask(QImage& image, const QSize& size, QRectF rect, int degrees, bool inside)
{
    if (sizeIsEmpty(size))
        return false;
    const QRectF r = inPixels(size, rect);
    const double h = r.height();
    const double s = h / 13.0 / 2.12;
    // Since sin³ t runs from -1 to 1, a as half the rect width makes the outline span exactly the
    // rect's width; s scales the vertical terms to the rect height.
    const double a = r.width() / 2;
    QPainterPath heart;
    heart.moveTo(0, -(13 * s - 5 * s - 2 * s - 1));
    for (int step = 0;; ++step) {
        // Samples t = 0.01, 0.06, …, 9.96, which is 200 points; the loop ends at step 200, when t
        // would be 10.01.
        const double t = 0.01 + 0.05 * step;
        if (t >= 10.0)
            break;
        const double sine = std::sin(t);
        // Negating y turns the curve upright in image coordinates, where y grows downward.
        heart.lineTo(a * sine * sine * sine,
                     -(13 * s * std::cos(t) - 5 * s * std::cos(2 * t) - 2 * s * std::cos(3 * t) - std::cos(4 * t))
                         - 0.09 * h);
    }
    heart.closeSubpath();
    // Because t covers more than 2π, the outline is traced more than once; the winding rule keeps
    // the overlapping parts filled.
    return paintMask(image, size, placed(heart, r.center(), degrees, Qt::WindingFill), insideOrOut(inside), true);
}

bool QTKMaskShapeCreator::createStarMask(QImage& image, const QSize& size, QRectF rect, int degrees, bool inside)
{
    if (sizeIsEmpty(size))
        return false;
    const QRectF r = inPixels(size, rect);
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // For a 100 x 100 rect at the origin, the points before turning are top (50, 0), left (0, 38),
    // lower-left (19.1, 100), lower-right (80.9, 100) and right (100, 38).
    const QPointF top = turned({x + w / 2, y}, r.center(), degrees);
    const QPointF left = turned({x, y + 0.38 * h}, r.center(), degrees);
    const QPointF lowerLeft = turned({x + 0.191 * w, y + h}, r.center(), degrees);
    const QPointF lowerRight = turned({x + w - 0.191 * w, y + h}, r.center(), degrees);
    const QPointF right = turned({x + w, y + 0.38 * h}, r.center(), degrees);
    QPainterPath star;
    // Winding fill also fills the inner pentagon, which the crossing strokes circle twice and
    // which even-odd would leave hollow.
    star.setFillRule(Qt::WindingFill);
    star.moveTo(top);
    // Visiting every second point draws the five-pointed outline; each stroke is an arc whose
    // chord subtends 0.2 rad, so it bows slightly.
    const QPointF order[] = {top, lowerLeft, right, left, lowerRight, top};
    for (int i = 0; i + 1 < 6; ++i)
        drawArc(nullptr, order[i], order[i + 1], 0.2, &star);
    star.closeSubpath();
    return paintMask(image, size, star, insideOrOut(inside), true);
}

void QTKMaskShapeCreator::drawArc(QPainter* /*painter*/, QPointF from, QPointF to, double radians,
                                  QPainterPath* path)
{
    // Without a path, nothing is added.
    if (!path)
        return;
    const double dx = from.x() - to.x();
    const double dy = from.y() - to.y();
    const double c = std::cos(radians) - 1;
    const double s = std::sin(radians);
    // With from = C + r(cos(φ+θ), sin(φ+θ)) and to = C + r(cos φ, sin φ), dx = r(c cos φ − s sin
    // φ) and dy = r(c sin φ + s cos φ); this atan2 solves them for φ.
    const double phi = std::atan2(c * dy - s * dx, s * dy + c * dx);
    // r comes from dy when dx is near zero. r may be negative; its sign enters the centre, and
    // only |r| is used as the radius.
    const double r = std::fabs(dx) < 1e-6 ? dy / (std::sin(phi + radians) - std::sin(phi))
                                           : dx / (std::cos(phi + radians) - std::cos(phi));
    const QPointF centre = to - r * QPointF(std::cos(phi), std::sin(phi));
    const double radius = std::fabs(r);
    const double start = QLineF(centre, from).angle();
    // QLineF::angle measures degrees counterclockwise on screen. The sweep from from to to is
    // wrapped into 0..360, and arcTo joins the current point to the arc start. A chord of 100 at
    // 0.2 rad gives radius 100 / (2 sin 0.1) ≈ 500.8 and a sweep of about 11.5°.
    double sweep = QLineF(centre, to).angle() - start;
    if (sweep < 0)
        sweep += 360;
    path->arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), start, sweep);
}

void QTKMaskShapeCreator::createDefaultMaskWH(int frameWidth, int frameHeight, double a, double b,
                                              double& halfWidth, double& halfHeight)
{
    // Both outputs are zeroed first, so the early return for a zero side, or for a or b equal to
    // 0, leaves zeros.
    halfWidth = halfHeight = 0;
    if (frameWidth == 0 || frameHeight == 0 || QKvAnyUtiliy::equalDouble(a, 0) || QKvAnyUtiliy::equalDouble(b, 0))
        return;
    // For example, 1920 x 1080 with a = b = 1 gives r1 ≈ 1.778 and r2 = 0.5625. Then r1 > r2 and b
    // > r2 give w = 1 and h = 0.5625, so the halves are 0.5 and 0.28125.
    const double r1 = double(frameWidth) * b / frameHeight;
    const double r2 = double(frameHeight) * a / frameWidth;
    double w, h;
    if (r1 <= r2) {
        if (a > r1) {
            w = r1 / a;
            h = 1;
        } else {
            w = 1;
            h = r2 / b;
        }
    } else if (b > r2) {
        w = 1;
        h = r2 / b;
    } else {
        w = r1 / a;
        h = 1;
    }
    halfWidth = w / 2;
    halfHeight = h / 2;
}

int QTKMaskShapeCreator::calcLineLocation(const QSize& size, QPointF point, int degrees)
{
    const QPointF p = inPixels(size, point);
    // Folds any angle into 0..359, negatives too: -30 becomes 330 and 725 becomes 5.
    const int a = (degrees % 360 + 360) % 360;
    const double w = size.width(), h = size.height();
    // The probe runs through p at right angles to the line.
    const QLineF probe = getPointAngleLine(p, degrees + 90);

    QPointF firstCorner, secondCorner;
    // Each quarter of the angle picks two opposite frame corners; lines at angle a through them
    // are measured where they meet the probe.
    if (a < 90) {
        firstCorner = {0, h};
        secondCorner = {w, 0};
    } else if (a < 180) {
        firstCorner = {0, 0};
        secondCorner = {w, h};
    } else if (a < 270) {
        firstCorner = {w, 0};
        secondCorner = {0, h};
    } else {
        firstCorner = {w, h};
        secondCorner = {0, 0};
    }
    QPointF first, second;
    // QLineF::intersects uses the lines' infinite extensions, so NoIntersection arises only for
    // parallel lines, and then 0 is returned.
    if (probe.intersects(getPointAngleLine(firstCorner, a), &first) == QLineF::NoIntersection
        || probe.intersects(getPointAngleLine(secondCorner, a), &second) == QLineF::NoIntersection)
        return 0;
    // Turning back by -a about p lays the line through p flat, so the crossings differ from p in y
    // only.
    first = turned(first, p, -a);
    second = turned(second, p, -a);
    if (first.y() < p.y())
        return -1;
    if (second.y() > p.y())
        return 1;
    return 0;
}

QLineF QTKMaskShapeCreator::getPointAngleLine(QPointF point, int degrees)
{
    // A 200-pixel segment centred on the point and turned by the angle; calcLineLocation uses it
    // as an infinite line, so only its position and direction count.
    return QLineF(turned(point + QPointF(-100, 0), point, degrees), turned(point + QPointF(100, 0), point, degrees));
}
