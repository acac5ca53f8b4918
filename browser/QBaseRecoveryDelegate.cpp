/*
 * Keeps the inset and colours that the browser's list delegates share, and shrinks each cell's
 * rect by that inset.
 */
#include "QBaseRecoveryDelegate.h"

QBaseRecoveryDelegate::~QBaseRecoveryDelegate() = default;

void QBaseRecoveryDelegate::setItemMargins(int lastColumn, QMargins margins)
{
    m_lastColumn = lastColumn;
    m_itemMargins = margins;
}

void QBaseRecoveryDelegate::setViewBgColor(const QColor& color) { m_viewBgColor = color; }

void QBaseRecoveryDelegate::setBottomLineColor(QColor color)
{
    m_bottomLineColor = color;
    // The colour is kept here for the getter and also handed to the base, which draws the line.
    QTKBaseStyleDelegate::setBottomLineColor(color);
}

void QBaseRecoveryDelegate::setListTop(int top) { m_listTop = top; }

// With margins (8, 2, 8, 2) and lastColumn 3, a column 0 cell spanning x 0..99 and y 0..31 becomes
// x 8..99 and y 2..29. With lastColumn 0, a single column loses both sides.
QRect QBaseRecoveryDelegate::getItemRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QRect rect = option.rect;
    if (m_lastColumn < 0)
        return rect;
    if (index.column() == 0)
        rect.setLeft(rect.left() + m_itemMargins.left());
    if (index.column() == m_lastColumn)
        rect.setRight(rect.right() - m_itemMargins.right());
    rect.setTop(rect.top() + m_itemMargins.top());
    rect.setBottom(rect.bottom() - m_itemMargins.bottom());
    return rect;
}
