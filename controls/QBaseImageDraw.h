#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>

class QPainter;

// Static drawing routines for the program's pictures, which are stored at twice
// their displayed size. Source rectangles are given in displayed (logical)
// pixels and doubled here, so callers never deal with the factor.
class QBaseImageDraw
{
public:
    QBaseImageDraw() = default;

    static void drawImage(QPainter& painter, QRect target, QRect source, QImage& image);
    static void drawPixmap(QPainter& painter, QRect target, QRect source, QPixmap& pixmap);

    // A button background from one state cell: stretched, or nine-sliced with
    // corners of a third of the smaller of cell and target.
    static void drawBtnImageBg(QPainter& painter, QRect target, QImage& image, bool nineSlice);

    static QPainterPath GetRoundedRectanglePath(QRectF rect, double radius);

    static QImage createImage(QRect rect, int radius, int penWidth, QColor frame, QColor outside, QColor fill,
                              bool clearOutside);
};
