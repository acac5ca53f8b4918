#pragma once

#include <QColor>
#include <QFont>
#include <QSize>

// The row look shared by the flat model and its sort proxy: stripes, hover
// and deleted-row colours, the text font and the item size.
class QTKViewModelDrawAttribute
{
public:
    QTKViewModelDrawAttribute();

    void setHoverRow(int row);
    int hoverRow() const;
    void setHoverBgColor(const QColor& background, const QColor& text);
    // Note the orders: backgrounds are (even, odd), texts (odd, even).
    void setItemBgColor(const QColor& even, const QColor& odd);
    void setItemTextColor(const QColor& odd, const QColor& even);
    void setItemDeleteTextColor(const QColor& color);
    void setTextFont(const QFont& font);
    QFont textFont() const;
    void setItemSize(const QSize& size);
    QSize itemSize() const;

protected:
    // With hoverNeedsAlpha a fully transparent hover colour falls back to the stripe.
    QColor rowBackground(int row, bool hoverNeedsAlpha) const;
    QColor rowText(int row, bool deleted, bool hoverNeedsAlpha) const;

private:
    int m_hoverRow = -1;
    QColor m_hoverBgColor { 51, 51, 51 };
    QColor m_hoverTextColor { 255, 255, 255 };
    QColor m_evenBgColor { 35, 35, 35 };
    QColor m_oddBgColor { 35, 35, 35 };
    QColor m_oddTextColor { 205, 196, 180 };
    QColor m_evenTextColor { 205, 196, 180 };
    QColor m_deletedTextColor { 255, 140, 71 };
    QFont m_textFont;
    QSize m_itemSize { 50, 50 };
};
