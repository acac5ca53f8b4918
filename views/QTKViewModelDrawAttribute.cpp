/*
 * Holds the row look as plain values and chooses each row's colours from them. The hover row wins
 * over the stripes, and for text a deleted row wins over hover too; rowBackground and rowText are
 * where these rules are combined.
 */
#include "QTKViewModelDrawAttribute.h"

QTKViewModelDrawAttribute::QTKViewModelDrawAttribute()
{
    // The default font is Tahoma at 12 pixels with normal weight; setTextFont replaces it whole.
    m_textFont.setFamily(QStringLiteral("Tahoma"));
    m_textFont.setPixelSize(12);
    m_textFont.setWeight(QFont::Normal);
}

void QTKViewModelDrawAttribute::setHoverRow(int row) { m_hoverRow = row; }
int QTKViewModelDrawAttribute::hoverRow() const { return m_hoverRow; }

void QTKViewModelDrawAttribute::setHoverBgColor(const QColor& background, const QColor& text)
{
    m_hoverBgColor = background;
    m_hoverTextColor = text;
}

void QTKViewModelDrawAttribute::setItemBgColor(const QColor& even, const QColor& odd)
{
    m_evenBgColor = even;
    m_oddBgColor = odd;
}

void QTKViewModelDrawAttribute::setItemTextColor(const QColor& odd, const QColor& even)
{
    m_oddTextColor = odd;
    m_evenTextColor = even;
}

void QTKViewModelDrawAttribute::setItemDeleteTextColor(const QColor& color) { m_deletedTextColor = color; }
void QTKViewModelDrawAttribute::setTextFont(const QFont& font) { m_textFont = font; }
QFont QTKViewModelDrawAttribute::textFont() const { return m_textFont; }
void QTKViewModelDrawAttribute::setItemSize(const QSize& size) { m_itemSize = size; }
QSize QTKViewModelDrawAttribute::itemSize() const { return m_itemSize; }

QColor QTKViewModelDrawAttribute::rowBackground(int row, bool hoverNeedsAlpha) const
{
    // Example: with hoverNeedsAlpha set and a hover colour of alpha 0, hover row 3 falls through
    // to m_oddBgColor. The default hover row of -1 matches no valid row.
    if (row == m_hoverRow && (!hoverNeedsAlpha || m_hoverBgColor.alpha() != 0))
        return m_hoverBgColor;
    // row % 2 is nonzero for odd rows, so odd rows take the odd colour and even rows the even one.
    return row % 2 ? m_oddBgColor : m_evenBgColor;
}

QColor QTKViewModelDrawAttribute::rowText(int row, bool deleted, bool hoverNeedsAlpha) const
{
    // A deleted row keeps its colour even while hovered.
    if (deleted)
        return m_deletedTextColor;
    if (row == m_hoverRow && (!hoverNeedsAlpha || m_hoverTextColor.alpha() != 0))
        return m_hoverTextColor;
    return row % 2 ? m_oddTextColor : m_evenTextColor;
}
