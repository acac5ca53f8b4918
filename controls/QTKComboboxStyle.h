#pragma once

#include <QColor>
#include <QProxyStyle>

class QComboBoxItemDelegate;

// The combo box's popup look: a rounded frame, separators as thin lines, the
// list opening below the box and as wide as its items need.
class QTKComboboxStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit QTKComboboxStyle(QStyle* base = nullptr);

    void setComboxItemDelegate(QComboBoxItemDelegate* delegate);
    // From 1 on, the popup is this wide (or as wide as the box when that is wider).
    void setItemWidth(int width);
    // The widest the items may make the popup; -1 for no limit.
    void setItemMaxWidth(int width);
    void setViewBorder(int width, const QColor& color);
    QColor getViewBorderColor() const;
    void setItemFrameRadius(int radius);
    void setAeraColor(const QColor& color);
    void setSeparatorColor(const QColor& color);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    void drawViewFrame(const QStyleOption* option, QPainter* painter) const;
    int popupWidth(const QWidget* combo) const;

    int m_itemWidth = 0;
    int m_itemMaxWidth = -1;
    QColor m_viewBorderColor = QColor(130, 135, 144);
    int m_viewBorderWidth = 1;
    int m_itemFrameRadius = 0;
    QColor m_areaColor = QColor(130, 135, 144, 0);
    QColor m_separatorColor = Qt::white;
    QComboBoxItemDelegate* m_itemDelegate = nullptr;
};
