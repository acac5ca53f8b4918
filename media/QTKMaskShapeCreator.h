#pragma once

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>

class QPainter;
class QPainterPath;

// Paints region masks for video frames: transparent images of the frame size
// with the masked region opaque black. Points and rectangles are relative to
// the frame; angles are degrees. A mask is written only when it succeeds.
class QTKMaskShapeCreator
{
public:
    QTKMaskShapeCreator() = default;

    // The half-plane on one side of the line through the point at the angle;
    // inverted paints the other side.
    static bool createLinerMask(QImage& image, const QSize& size, QPointF point, int degrees, bool inverted);
    // Everything but a band through the point; the flag is not read.
    static bool createParallelLinesMask(QImage& image, const QSize& size, QPointF point, double thickness,
                                        int degrees, bool flag);
    // For these shapes the flag paints the shape itself; without it the frame
    // outside the shape.
    static bool createRectMask(QImage& image, const QSize& size, QRectF rect, int degrees, bool inside);
    static bool createCircleMask(QImage& image, const QSize& size, QRectF rect, int degrees, bool inside);
    static bool createLoveMask(QImage& image, const QSize& size, QRectF rect, int degrees, bool inside);
    static bool createStarMask(QImage& image, const QSize& size, QRectF rect, int degrees, bool inside);

    // Adds to the path the arc from `from` to `to` on which the chord
    // subtends the given angle (radians) at the centre.
    static void drawArc(QPainter* painter, QPointF from, QPointF to, double radians, QPainterPath* path);
    // Relative half-width and half-height of a default mask of aspect a : b
    // inside a frame of the given size.
    static void createDefaultMaskWH(int frameWidth, int frameHeight, double a, double b, double& halfWidth,
                                    double& halfHeight);
    // 0 when the line through the point at the angle crosses the frame;
    // -1 or 1 for the side on which it misses it.
    static int calcLineLocation(const QSize& size, QPointF point, int degrees);
    static QLineF getPointAngleLine(QPointF point, int degrees);
};
