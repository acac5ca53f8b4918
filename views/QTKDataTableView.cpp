/*
 * Emits the range of rows on screen whenever the row count changes or the vertical scroll value
 * moves. Both paths go through refreshDataIndex, which takes the top row at the viewport's origin.
 */
#include "QTKDataTableView.h"

#include <QHeaderView>
#include <QScrollBar>

QTKDataTableView::QTKDataTableView(QWidget* parent)
    : QTKTableView(parent)
{
    connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, &QTKDataTableView::itemCountChange);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &QTKDataTableView::scrollValueChange);
}

void QTKDataTableView::setVerticalScrollBar(QScrollBar* bar)
{
    QTKTableView::setVerticalScrollBar(bar);
    connect(bar, &QScrollBar::valueChanged, this, &QTKDataTableView::scrollValueChange, Qt::UniqueConnection);
}

int QTKDataTableView::visibleItemCount() const
{
    // A hidden header takes no room; a row height below 1 would make the division meaningless.
    const int headerHeight = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    const int rowHeight = qMax(1, verticalHeader()->defaultSectionSize());
    // A view 300 high with a 30-pixel header and rows 27 high gives 270 / 27 + 1 = 11 rows.
    return (height() - headerHeight) / rowHeight + 1;
}

void QTKDataTableView::itemCountChange(int oldCount, int newCount)
{
    // Nothing is emitted when the count stays the same or drops to zero.
    if (oldCount != newCount && newCount >= 1)
        refreshDataIndex();
}

void QTKDataTableView::scrollValueChange(int)
{
    refreshDataIndex();
}

void QTKDataTableView::refreshDataIndex()
{
    const QModelIndex top = indexAt(QPoint(0, 0));
    // When no row sits at the top, for example in an empty table, no range is emitted.
    if (!top.isValid())
        return;
    // A top row of 40 with 11 visible rows emits the range 40 to 51.
    emit emitRefreshDataRange(top.row(), top.row() + visibleItemCount());
}
