/*
 * Paints scroll bars from a QTKScrollBarStyleAttribute held by value. pixelMetric sets the bar's
 * thickness, and drawComplexControl takes over all CC_ScrollBar drawing by passing the slider
 * option to drawScrollbar. drawScrollbar gets the line buttons, groove and handle from the base
 * style's subControlRect, fills them flat, and rounds the groove and handle depending on hover and
 * press state. handleRect narrows the handle across the bar. Every call reads the current
 * m_attribute, so a newly set attribute shows on the next paint.
 */
#include "QTKScrollBarStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStyleOptionSlider>
#include <QWidget>

namespace {

// Thickness is the size across the bar: height for a horizontal bar, width for a vertical one. It
// decides the default corner radius and whether handleMargin fits.
int thicknessOf(const QStyleOptionSlider* option)
{
    return option->orientation == Qt::Horizontal ? option->rect.height() : option->rect.width();
}

// The x and y radii are equal and given in pixels; the soft edge comes from the antialiasing hint
// that drawScrollbar sets on the painter.
void fillRounded(QPainter* painter, const QRect& rect, int radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    painter->fillPath(path, color);
}

} // namespace

QTKScrollBarStyle::QTKScrollBarStyle() = default;

void QTKScrollBarStyle::setStyleAttribute(const QTKScrollBarStyleAttribute& attribute)
{
    m_attribute = attribute;
}

QTKScrollBarStyleAttribute QTKScrollBarStyle::styleAttribute() const
{
    return m_attribute;
}

// Qt reads PM_ScrollBarExtent for a scroll bar's thickness, so extent (11 by default) sets how
// wide a vertical bar is; every other metric comes from the proxied style.
int QTKScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                   const QWidget* widget) const
{
    if (metric == PM_ScrollBarExtent)
        return m_attribute.extent;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void QTKScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                           QPainter* painter, const QWidget* widget) const
{
    // Scroll bars are drawn only here, never by the base style; an option that is not a
    // QStyleOptionSlider leaves the bar unpainted.
    if (control == CC_ScrollBar) {
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option))
            drawScrollbar(slider, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect QTKScrollBarStyle::handleRect(const QStyleOptionSlider* option, const QWidget* widget) const
{
    // Position and length along the bar come from the base style's layout; only the cross-axis is
    // changed below.
    QRect rect = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
    const int margin = m_attribute.handleMargin;
    // A margin taking more than the whole thickness is ignored: thickness 11 with margin 3 gives a
    // 5-pixel handle, while margin 6 needs 12 and keeps the full rect.
    if (2 * margin > thicknessOf(option))
        return rect;
    if (option->orientation == Qt::Horizontal)
        rect.adjust(0, margin, 0, -margin);
    else
        rect.adjust(margin, 0, -margin, 0);
    return rect;
}

void QTKScrollBarStyle::drawScrollbar(const QStyleOptionSlider* option, QPainter* painter,
                                      const QWidget* widget) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    // Hover counts only while the pointer is over the bar and its top-level window is active, so
    // bars in inactive windows keep the flat look.
    const bool hovered = widget && widget->underMouse() && widget->window()->isActiveWindow();
    // Equal minimum and maximum leave nothing to scroll; then only the line buttons and the groove
    // are painted, with no handle.
    const bool disabled = option->minimum == option->maximum;
    // A negative radius means half the thickness, which makes capsules: an 11-pixel bar gets
    // radius 5 by integer division.
    const int radius = m_attribute.radius >= 0 ? m_attribute.radius : thicknessOf(option) / 2;

    // The line buttons and the flat groove are filled in every state, so the rounded hover track
    // is drawn on top of a solid groove.
    painter->fillRect(subControlRect(CC_ScrollBar, option, SC_ScrollBarAddLine, widget),
                      m_attribute.lineButtonColor);
    painter->fillRect(subControlRect(CC_ScrollBar, option, SC_ScrollBarSubLine, widget),
                      m_attribute.lineButtonColor);
    const QRect groove = subControlRect(CC_ScrollBar, option, SC_ScrollBarGroove, widget);
    painter->fillRect(groove, m_attribute.grooveColor);

    if (!disabled) {
        // The flat look is just the narrowed handle in handleColor; alwaysHoverLook skips it even
        // without the pointer over the bar.
        if (!hovered && !m_attribute.alwaysHoverLook) {
            fillRounded(painter, handleRect(option, widget), radius, m_attribute.handleColor);
        } else {
            fillRounded(painter, groove, radius, m_attribute.grooveHoverColor);
            // The handle is drawn only if the option asks for the slider sub-control. Pressing
            // wins over hovering, and both need the slider to be the active sub-control.
            if (option->subControls & SC_ScrollBarSlider) {
                const bool active = option->activeSubControls & SC_ScrollBarSlider;
                QColor color = m_attribute.handleColor;
                if (active && (option->state & State_Sunken))
                    color = m_attribute.handlePressedColor;
                else if (active && hovered)
                    color = m_attribute.handleHoverColor;
                fillRounded(painter, handleRect(option, widget), radius, color);
            }
        }
    }
    painter->restore();
}

// hiDpi doubles the pixels, but the device pixel ratio makes the painter work in logical units, so
// the points use size unscaled: an 8 by 4 arrow becomes a 16 by 8 picture drawn at 8 by 4.
QImage QTKScrollBarStyle::createImage(QSize size, arrowDirection direction, QColor color, bool hiDpi)
{
    const qreal ratio = hiDpi ? 2.0 : 1.0;
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);

    const qreal w = size.width();
    const qreal h = size.height();
    QPolygonF triangle;
    // Each case lists three corners: a base along one edge and the tip at the middle of the
    // opposite edge.
    switch (direction) {
    case ArrowUp:
        triangle << QPointF(0, h) << QPointF(w / 2, 0) << QPointF(w, h);
        break;
    case ArrowDown:
        triangle << QPointF(0, 0) << QPointF(w, 0) << QPointF(w / 2, h);
        break;
    case ArrowLeft:
        triangle << QPointF(w, 0) << QPointF(w, h) << QPointF(0, h / 2);
        break;
    case ArrowRight:
        triangle << QPointF(0, 0) << QPointF(w, h / 2) << QPointF(0, h);
        break;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(triangle);
    return image;
}
