/*
 * Drawing helpers for pictures stored at twice their logical size. drawImage and drawPixmap take
 * source rectangles in logical pixels and double them; drawBtnImageBg cuts a picture into nine
 * slices for a button; and the path and image helpers build rounded rectangles. Each image helper
 * turns on smooth scaling on the painter it is given and leaves that hint set.
 */
#include "QBaseImageDraw.h"

#include <QPainter>

#include <algorithm>

namespace {

// Turns a logical rectangle into device pixels of a 2x picture, e.g. (5,5,10,10) becomes
// (10,10,20,20).
QRectF doubled(const QRect& source)
{
    return QRectF(source.x() * 2.0, source.y() * 2.0, source.width() * 2.0, source.height() * 2.0);
}

// One piece of a nine-slice; an empty source would make QPainter take the rest
// of the picture, so pieces without extent on either side are left out.
void drawSlice(QPainter& painter, const QRect& target, const QImage& image, const QRect& source)
{
    if (target.width() <= 0 || target.height() <= 0 || source.width() <= 0 || source.height() <= 0)
        return;
    painter.drawImage(QRectF(target), image, QRectF(source));
}

} // namespace

void QBaseImageDraw::drawImage(QPainter& painter, QRect target, QRect source, QImage& image)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(target), image, doubled(source), Qt::AutoColor);
}

void QBaseImageDraw::drawPixmap(QPainter& painter, QRect target, QRect source, QPixmap& pixmap)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawPixmap(QRectF(target), pixmap, doubled(source));
}

// Unlike drawImage, the source rectangles here are in device pixels, so every logical amount is
// doubled by hand.
void QBaseImageDraw::drawBtnImageBg(QPainter& painter, QRect r, QImage& image, bool nineSlice)
{
    if (image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const int iw = image.width() / 2;
    const int ih = image.height() / 2;

    if (!nineSlice) {
        drawSlice(painter, r, image, QRect(0, 0, iw * 2, ih * 2));
        return;
    }

    // Each corner is a third of the smaller of the picture's logical size and the target's size.
    // Example: a 120x60 picture (60x30 logical) in a 200x40 target gives corners of 20x10, a
    // middle target of 160x20 and a middle source of 40x20 device pixels.
    const int cw = std::min(iw, r.width()) / 3;
    const int ch = std::min(ih, r.height()) / 3;
    const int right = r.right() + 1 - cw;
    const int bottom = r.bottom() + 1 - ch;
    const int midW = r.width() - 2 * cw;
    const int midH = r.height() - 2 * ch;
    const int srcMidW = 2 * (iw - 2 * cw);
    const int srcMidH = 2 * (ih - 2 * ch);
    const int srcRight = 2 * (iw - cw);
    const int srcBottom = 2 * (ih - ch);

    drawSlice(painter, QRect(r.x(), r.y(), cw, ch), image, QRect(0, 0, 2 * cw, 2 * ch));
    drawSlice(painter, QRect(right, r.y(), cw, ch), image, QRect(srcRight, 0, 2 * cw, 2 * ch));
    drawSlice(painter, QRect(r.x() + cw, r.y(), midW, ch), image, QRect(2 * cw, 0, srcMidW, 2 * ch));
    drawSlice(painter, QRect(r.x(), bottom, cw, ch), image, QRect(0, srcBottom, 2 * cw, 2 * ch));
    drawSlice(painter, QRect(right, bottom, cw, ch), image, QRect(srcRight, srcBottom, 2 * cw, 2 * ch));
    drawSlice(painter, QRect(r.x() + cw, bottom, midW, ch), image, QRect(2 * cw, srcBottom, srcMidW, 2 * ch));
    drawSlice(painter, QRect(r.x(), r.y() + ch, cw, midH), image, QRect(0, 2 * ch, 2 * cw, srcMidH));
    drawSlice(painter, QRect(right, r.y() + ch, cw, midH), image, QRect(srcRight, 2 * ch, 2 * cw, srcMidH));
    drawSlice(painter, QRect(r.x() + cw, r.y() + ch, midW, midH), image, QRect(2 * cw, 2 * ch, srcMidW, srcMidH));
}

QPainterPath QBaseImageDraw::GetRoundedRectanglePath(QRectF rect, double radius)
{
    // At most half the shorter side, so a bar as high as twice its radius is a capsule.
    const int halfShorter = static_cast<int>(std::min(rect.width(), rect.height())) / 2;
    const double r = std::min(radius, static_cast<double>(halfShorter));
    const double x = rect.x();
    const double y = rect.y();
    const double right = x + rect.width();
    const double bottom = y + rect.height();

    QPainterPath path;
    // The corners are quadratic curves with the corner point as control point, not circular arcs.
    path.moveTo(right - r, y);
    path.lineTo(x + r, y);
    path.quadTo(x, y, x, y + r);
    path.lineTo(x, bottom - r);
    path.quadTo(x, bottom, x + r, bottom);
    path.lineTo(right - r, bottom);
    path.quadTo(right, bottom, right, bottom - r);
    path.lineTo(right, y + r);
    path.quadTo(right, y, right - r, y);
    return path;
}

QImage QBaseImageDraw::createImage(QRect rect, int radius, int penWidth, QColor frame, QColor outside, QColor fill,
                                   bool clearOutside)
{
    QImage image(rect.size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    const QPainter::CompositionMode mode = painter.compositionMode();
    // The Clear mode makes the whole image transparent before anything is drawn.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(image.rect(), Qt::transparent);
    painter.setCompositionMode(mode);
    painter.setRenderHint(QPainter::Antialiasing, true);

    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect), radius, radius);
    painter.setPen(QPen(frame, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(fill);
    painter.drawPath(rounded);

    QPainterPath corners;
    // Odd-even filling of the rectangle plus the rounded rectangle leaves only the four regions
    // outside the rounded corners, which are painted in the outside colour.
    corners.setFillRule(Qt::OddEvenFill);
    corners.addRect(QRectF(rect));
    corners.addRoundedRect(QRectF(rect), radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(outside);
    painter.drawPath(corners);

    // When asked, those corner regions are cleared back to transparent instead.
    if (clearOutside) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.drawPath(corners);
        painter.setCompositionMode(mode);
    }
    return image;
}
