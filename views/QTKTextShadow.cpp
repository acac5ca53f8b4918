/*
 * Holds and paints a two-stop gradient band. A delegate keeps one in QTKTextShadowHost, sets its
 * rect and colours there, and reads it back through textShadow() to call draw with the item's
 * origin.
 */
#include "QTKTextShadow.h"

#include <QLinearGradient>
#include <QPainter>

void QTKTextShadow::draw(QPainter* painter, QPoint origin) const
{
    // A null or zero-width rect draws nothing.
    if (rect.width() <= 0)
        return;
    const QRect band = rect.translated(origin);
    // The gradient runs along the band's centre line with its stops at the band's edges: for band
    // (10, 20, 100, 30) a vertical one goes from y 20 to y 49 at x 59.
    QLinearGradient gradient = vertical
                                   ? QLinearGradient(band.center().x(), band.top(), band.center().x(), band.bottom())
                                   : QLinearGradient(band.left(), band.center().y(), band.right(), band.center().y());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    painter->fillRect(band, gradient);
}

void QTKTextShadowHost::setTextShadowRect(QRect rect) { m_shadow.rect = rect; }
QRect QTKTextShadowHost::getTextShadowRect() const { return m_shadow.rect; }

void QTKTextShadowHost::setShadowGradualColor(QColor start, QColor end, bool vertical)
{
    m_shadow.start = start;
    m_shadow.end = end;
    m_shadow.vertical = vertical;
}

const QTKTextShadow& QTKTextShadowHost::textShadow() const { return m_shadow; }
