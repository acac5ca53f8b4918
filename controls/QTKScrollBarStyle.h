#pragma once

#include "QTKScrollBarStyleAttribute.h"

#include <QImage>
#include <QProxyStyle>
#include <QStyleOptionSlider>

// Draws scroll bars as a flat groove with a rounded handle; the groove turns
// into a rounded track while the mouse is over the bar.
class QTKScrollBarStyle : public QProxyStyle
{
    Q_OBJECT

public:
    enum arrowDirection { ArrowUp, ArrowDown, ArrowLeft, ArrowRight };

    QTKScrollBarStyle();

    void setStyleAttribute(const QTKScrollBarStyleAttribute& attribute);
    QTKScrollBarStyleAttribute styleAttribute() const;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;

    // A filled triangle pointing in the direction; with hiDpi the picture has
    // twice the pixels at a device pixel ratio of 2.
    static QImage createImage(QSize size, arrowDirection direction, QColor color, bool hiDpi);

private:
    void drawScrollbar(const QStyleOptionSlider* option, QPainter* painter,
                       const QWidget* widget) const;
    QRect handleRect(const QStyleOptionSlider* option, const QWidget* widget) const;

    QTKScrollBarStyleAttribute m_attribute;
};
