#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// A gradient band laid under an item's text so that it reads on any picture.
struct QTKTextShadow
{
    QRect rect;                         // relative to the item; null = no band
    QColor start = QColor(0, 0, 0, 0);
    QColor end = QColor(0, 0, 0, 255);
    bool vertical = true;               // top to bottom, else left to right

    void draw(QPainter* painter, QPoint origin) const;
};

// The band settings of a delegate that lays one under its text.
class QTKTextShadowHost
{
public:
    virtual ~QTKTextShadowHost() = default;

    // Relative to the item (or its card); a null rect draws no band.
    void setTextShadowRect(QRect rect);
    QRect getTextShadowRect() const;
    void setShadowGradualColor(QColor start, QColor end, bool vertical);

protected:
    const QTKTextShadow& textShadow() const;

private:
    QTKTextShadow m_shadow;
};
