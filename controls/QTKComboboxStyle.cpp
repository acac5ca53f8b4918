/*
 * A proxy style for combo boxes that draws the popup list's frame as a rounded, bordered picture,
 * draws separators as a centred line, widens the popup to fit its widest item and removes menu
 * margins. The frame's look comes from the colours, border width and radius set through the
 * setters, and the contents rect is inset to match them. Everything else is passed to the wrapped
 * base style.
 */
#include "QTKComboboxStyle.h"

#include "QBaseImageDraw.h"
#include "QComboBoxItemDelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QStyleOption>

namespace {

constexpr int kSeparatorInset = 5;
constexpr int kComboFrameWidth = 10;

// Tells the popup's item view apart from other widgets that have a shaped frame.
bool isListView(const QWidget* widget)
{
    return qobject_cast<const QAbstractItemView*>(widget) != nullptr;
}

} // namespace

QTKComboboxStyle::QTKComboboxStyle(QStyle* base)
    : QProxyStyle(base)
{
}

void QTKComboboxStyle::setComboxItemDelegate(QComboBoxItemDelegate* delegate) { m_itemDelegate = delegate; }
void QTKComboboxStyle::setItemWidth(int width) { m_itemWidth = width; }
void QTKComboboxStyle::setItemMaxWidth(int width) { m_itemMaxWidth = width; }

void QTKComboboxStyle::setViewBorder(int width, const QColor& color)
{
    m_viewBorderWidth = width;
    m_viewBorderColor = color;
}

QColor QTKComboboxStyle::getViewBorderColor() const { return m_viewBorderColor; }
void QTKComboboxStyle::setItemFrameRadius(int radius) { m_itemFrameRadius = radius; }
void QTKComboboxStyle::setAeraColor(const QColor& color) { m_areaColor = color; }
void QTKComboboxStyle::setSeparatorColor(const QColor& color) { m_separatorColor = color; }

void QTKComboboxStyle::drawViewFrame(const QStyleOption* option, QPainter* painter) const
{
    // A radius below 1 gives a plain fill in the border colour over the whole rect, with no
    // separate inner area.
    const int r = m_itemFrameRadius;
    if (r < 1) {
        painter->fillRect(option->rect, m_viewBorderColor);
        return;
    }
    // A 2x picture of a rounded frame whose corners are r wide, stretched over the rect.
    QImage frame = QBaseImageDraw::createImage(QRect(0, 0, 6 * r, 6 * r), 2 * r, 4 * m_viewBorderWidth,
                                               m_viewBorderColor, Qt::transparent, m_areaColor, true);
    QBaseImageDraw::drawBtnImageBg(*painter, option->rect, frame, true);
}

void QTKComboboxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    // Separators are filled with the area colour, then a 1-pixel line is drawn across the middle,
    // 5 pixels in from each end.
    if (element == PE_IndicatorToolBarSeparator) {
        painter->fillRect(option->rect, m_areaColor);
        const int middle = option->rect.center().y();
        painter->setPen(QPen(m_separatorColor, 1));
        painter->drawLine(option->rect.left() + kSeparatorInset, middle, option->rect.right() - kSeparatorInset,
                          middle);
        return;
    }
    if (element == PE_Frame) {
        drawViewFrame(option, painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void QTKComboboxStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (element == CE_ShapedFrame && isListView(widget)) {
        drawViewFrame(option, painter);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect QTKComboboxStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (element == SE_ShapedFrameContents && isListView(widget)) {
        const int b = m_viewBorderWidth;
        // Insets by the border and, vertically, also by the rounding beyond it: a border of 1 and
        // a radius of 4 give 1 at the sides and 4 at the top and bottom.
        const int vertical = b + (m_itemFrameRadius > b ? m_itemFrameRadius - b : 0);
        return option->rect.adjusted(b, vertical, -b, -vertical);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

// A fixed item width can only widen the popup beyond the combo. Otherwise each row's text advance,
// plus the delegate's item and text margins and the icon width for rows with an icon, competes
// with the combo's width; text of 80 with margins of 4+4 and 6+6 and no icon gives 100. A width
// above the maximum becomes the maximum plus both borders, and -1 means there is no maximum.
int QTKComboboxStyle::popupWidth(const QWidget* widget) const
{
    const int comboWidth = widget->width();
    if (m_itemWidth >= 1)
        return qMax(comboWidth, m_itemWidth);
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    if (!m_itemDelegate || !combo)
        return comboWidth;
    const QFontMetrics metrics(m_itemDelegate->getFont());
    const QMargins item = m_itemDelegate->getItemMargins();
    const QMargins text = m_itemDelegate->drawTextMargins();
    const int iconWidth = m_itemDelegate->getIconLocation().right() + 1;
    int width = comboWidth;
    for (int row = 0; row < combo->count(); ++row) {
        const int icon = combo->itemIcon(row).isNull() ? 0 : iconWidth;
        width = qMax(width, metrics.horizontalAdvance(combo->itemText(row)) + item.left() + item.right()
                                + text.left() + text.right() + icon);
    }
    if (m_itemMaxWidth != -1 && width > m_itemMaxWidth)
        width = m_itemMaxWidth + 2 * m_viewBorderWidth;
    return width;
}

QRect QTKComboboxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                       const QWidget* widget) const
{
    // Only the popup's width changes; its height is the combo's own.
    if (control == CC_ComboBox && sub == SC_ComboBoxListBoxPopup && widget)
        return QRect(0, 0, popupWidth(widget), widget->height());
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

int QTKComboboxStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    // No menu margins, so items reach the frame; the combo frame width is fixed.
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 0;
    case PM_ComboBoxFrameWidth:
        return kComboFrameWidth;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int QTKComboboxStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const
{
    // Returning 0 asks for the plain list popup instead of the menu-like one.
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
