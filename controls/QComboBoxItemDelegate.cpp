/*
 * Paints and sizes the rows of a QComboBox popup from colours, margins, an icon placement, a font
 * and a radius that callers set beforehand through the setters. Each paint call works from the
 * row's option rect: itemBgRect insets it, forRow picks the background and text colours from the
 * row's state, drawImage and getImgDrawRect fetch and place the icon, and the text is elided into
 * what remains. The current row is whatever index changeIndex last received, so that slot must be
 * fed the combo box's current index for the selected colours to follow it.
 */
#include "QComboBoxItemDelegate.h"

#include <QComboBox>
#include <QIcon>
#include <QPainter>

QComboBoxItemDelegate::QComboBoxItemDelegate(QComboBox* combo, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_combo(combo)
{
}

void QComboBoxItemDelegate::setItemHeight(int height)
{
    // Negative heights are ignored and the previous height, 25 by default, stays; zero is
    // accepted.
    if (height >= 0)
        m_itemHeight = height;
}

int QComboBoxItemDelegate::itemHeight() const { return m_itemHeight; }
void QComboBoxItemDelegate::setItemBgColor(const QColor& color) { m_itemBgColor = color; }
void QComboBoxItemDelegate::setItemTextColor(const QColor& color) { m_itemTextColor = color; }
void QComboBoxItemDelegate::setItemHoverColor(const QColor& color) { m_itemHoverColor = color; }
void QComboBoxItemDelegate::setItemHoverTextColor(const QColor& color) { m_itemHoverTextColor = color; }
void QComboBoxItemDelegate::setShowItemSelectColor(bool on) { m_showItemSelectColor = on; }
void QComboBoxItemDelegate::setSelectedBackgroundColor(const QColor& color) { m_selectedBgColor = color; }
QColor QComboBoxItemDelegate::getSelectedBgColor() const { return m_selectedBgColor; }
void QComboBoxItemDelegate::setSelectTextColor(const QColor& color) { m_selectTextColor = color; }
QColor QComboBoxItemDelegate::getSelectTextColor() const { return m_selectTextColor; }
void QComboBoxItemDelegate::setViewBgColor(const QColor& color) { m_viewBgColor = color; }
void QComboBoxItemDelegate::setIconLocation(const QRect& location) { m_iconLocation = location; }
QRect QComboBoxItemDelegate::getIconLocation() const { return m_iconLocation; }
void QComboBoxItemDelegate::setTextDrawFollowIcon(bool follow) { m_textDrawFollowIcon = follow; }

void QComboBoxItemDelegate::setItemMargins(int left, int top, int right, int bottom)
{
    m_itemMargins = QMargins(left, top, right, bottom);
}

QMargins QComboBoxItemDelegate::getItemMargins() const { return m_itemMargins; }

void QComboBoxItemDelegate::setDrawTextMargins(int left, int top, int right, int bottom)
{
    m_textMargins = QMargins(left, top, right, bottom);
}

QMargins QComboBoxItemDelegate::drawTextMargins() const { return m_textMargins; }
void QComboBoxItemDelegate::setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
void QComboBoxItemDelegate::setFont(const QFont& font) { m_font = font; }
QFont QComboBoxItemDelegate::getFont() const { return m_font; }

void QComboBoxItemDelegate::setItemRadius(int radius, const QColor& color)
{
    m_radius = radius;
    m_roundedColor = color;
}

void QComboBoxItemDelegate::setRoundedColor(const QColor& color) { m_roundedColor = color; }
void QComboBoxItemDelegate::changeIndex(int index) { m_currentIndex = index; }

bool QComboBoxItemDelegate::isSeparator(const QModelIndex& index)
{
    // Matches the marker that QComboBox::insertSeparator puts on its separator rows.
    return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

QSize QComboBoxItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A separator is as wide as the style's default frame width (1 with no combo box or style) and
    // 10 high; ordinary rows are 100 wide and m_itemHeight high, and only an invalid index falls
    // back to the base sizing.
    if (isSeparator(index)) {
        const QStyle* style = m_combo ? m_combo->style() : nullptr;
        return QSize(style ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_combo) : 1, 10);
    }
    if (index.isValid())
        return QSize(100, m_itemHeight);
    return QStyledItemDelegate::sizeHint(option, index);
}

QRect QComboBoxItemDelegate::itemBgRect(const QStyleOptionViewItem& option) const
{
    // Fill, icon and text all work from this inner rect, while the margin strip keeps the view
    // background.
    return option.rect.marginsRemoved(m_itemMargins);
}

// The popup's selection follows the mouse, so a selected row is the row under it.
QColor QComboBoxItemDelegate::forRow(const QStyleOptionViewItem& option, const QModelIndex& index,
                                     const QColor& selected, const QColor& hover, const QColor& plain) const
{
    // Traced: with selected colours shown and current index 2, row 2 stays selected-coloured while
    // the mouse on row 5 gives that row the hover colour; with them off, the current row is plain
    // and the row under the mouse takes the selected colour.
    const bool underMouse = option.state & QStyle::State_Selected;
    if (m_showItemSelectColor && index.row() == m_currentIndex)
        return selected;
    if (underMouse)
        return m_showItemSelectColor ? hover : selected;
    return plain;
}

QImage QComboBoxItemDelegate::drawImage(const QModelIndex& index) const
{
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (icon.isNull())
        return QImage();
    // Takes the last size the icon lists, or the icon location's size when it lists none; the
    // image is scaled into the icon rect when drawn.
    const QList<QSize> sizes = icon.availableSizes();
    const QSize size = sizes.isEmpty() ? m_iconLocation.size() : sizes.last();
    return icon.pixmap(size, QIcon::Normal, QIcon::Off).toImage();
}

QRect QComboBoxItemDelegate::getImgDrawRect(const QRect& background) const
{
    // The location is relative to the row background. With the default left 5, top -1, right 24,
    // bottom 18, the height is 20 and top -1 centres it, so in a 36-high background at y 0 the
    // icon spans y 8 to 27 and x 5 to 24.
    const int height = m_iconLocation.height();
    const int top = m_iconLocation.top() == -1 ? background.top() + (background.height() - height) / 2
                                                : background.top() + m_iconLocation.top();
    return QRect(QPoint(background.left() + m_iconLocation.left(), top),
                 QPoint(background.left() + m_iconLocation.right(), top + height - 1));
}

void QComboBoxItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect background = itemBgRect(option);
    if (isSeparator(index)) {
        QStyleOption line = option;
        line.rect = background;
        m_combo->style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &line, painter, m_combo);
        return;
    }
    // save and restore keep the render hints, pen, brush and font set below from reaching the rows
    // painted after this one.
    painter->save();
    painter->fillRect(option.rect, m_viewBgColor);
    // With a radius, the inset rect is first filled with the rounded colour so the corners left
    // outside the rounded fill show that colour instead of the view's.
    painter->fillRect(background, m_radius > 0 ? m_roundedColor : m_viewBgColor);
    const QColor fill = forRow(option, index, m_selectedBgColor, m_itemHoverColor, m_itemBgColor);
    if (m_radius > 0) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(background, m_radius, m_radius);
    } else {
        painter->fillRect(background, fill);
    }

    QRect textArea = background.marginsRemoved(m_textMargins);
    const QImage image = drawImage(index);
    if (!image.isNull()) {
        const QRect imageRect = getImgDrawRect(background);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(imageRect, image);
        // Text then starts after the icon with the same gap the icon has from the background's
        // left edge: with the icon at x 5 to 24 it starts at x 30, replacing the left text margin.
        if (m_textDrawFollowIcon)
            textArea.setLeft(imageRect.right() + 1 + (imageRect.left() - background.left()));
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        painter->setFont(m_font);
        painter->setPen(forRow(option, index, m_selectTextColor, m_itemHoverTextColor, m_itemTextColor));
        // Measured with the same font set on the painter, so the elided width matches what is
        // drawn.
        const QString shown = QFontMetrics(m_font).elidedText(text, Qt::ElideRight, textArea.width());
        painter->drawText(textArea, int(m_alignment), shown);
    }
    painter->restore();
}
