#pragma once

#include "QTKControlStyleDelegate.h"

#include <QColor>
#include <QMargins>

// The row delegate base of the browser's lists: rows drawn inset from the
// cell edges, on a view background, with a bottom line of their own colour.
class QBaseRecoveryDelegate : public QTKControlStyleDelegate
{
    Q_OBJECT

public:
    using QTKControlStyleDelegate::QTKControlStyleDelegate;
    ~QBaseRecoveryDelegate() override;

    // The left margin applies to column 0, the right one to lastColumn, top
    // and bottom to every column; a negative lastColumn turns the inset off.
    void setItemMargins(int lastColumn, QMargins margins);
    void setViewBgColor(const QColor& color);
    void setBottomLineColor(QColor color);
    void setListTop(int top);

    QRect getItemRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    int lastColumn() const { return m_lastColumn; }
    QMargins itemMargins() const { return m_itemMargins; }
    QColor viewBgColor() const { return m_viewBgColor; }
    QColor bottomLineColor() const { return m_bottomLineColor; }
    int listTop() const { return m_listTop; }

private:
    int m_lastColumn = -1;
    QMargins m_itemMargins;
    QColor m_viewBgColor = Qt::transparent;
    QColor m_bottomLineColor = Qt::transparent;
    int m_listTop = 0;
};
