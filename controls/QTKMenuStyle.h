/*
 * Declares a proxy style over Qt's base style that overrides pixel metrics, primitive and control
 * drawing, and content sizing for menus. It keeps its settings in one QTKMenuStyleAttribute record
 * held by value. The private helpers split the painting of a menu and its rows into separate
 * steps, and most of them take the row's QStyleOptionMenuItem. mergedColors is static, so it can
 * blend two colours without a style object.
 */
#pragma once

#include "QTKMenuStyleAttribute.h"

#include <QProxyStyle>
#include <QStyleOptionMenuItem>

// Draws a whole menu from one record of settings: frame, rows, separators,
// check marks, icons, texts with shortcuts and sub-menu arrows.
class QTKMenuStyle : public QProxyStyle
{
    Q_OBJECT

public:
    QTKMenuStyle();

    // Gives callers a pointer to the settings record rather than a copy.
    QTKMenuStyleAttribute* attribute();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget = nullptr) const override;

    // Each of red, green and blue: a * factor / 100 + b * (100 - factor) / 100.
    static QColor mergedColors(const QColor& a, const QColor& b, int factor);

private:
    void drawMenuBackground(QPainter* painter, const QRect& rect) const;
    void _DrawMenuItem(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const;
    void drawSeparator(const QStyleOptionMenuItem* item, QPainter* painter) const;
    void drawCheckState(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const;
    void drawIcon(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const;
    void drawMenuText(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const;
    void drawArrow(const QStyleOptionMenuItem* item, QPainter* painter) const;
    void fillRow(QPainter* painter, const QRect& row, const QColor& color) const;
    int iconColumnWidth(const QStyleOptionMenuItem* item, const QWidget* widget) const;

    // The style's own settings record, held by value inside the style object.
    QTKMenuStyleAttribute m_attribute;
};
