/*
 * Configures a row-selecting, sortable, drag-and-drop table with a custom context menu and no
 * grid, then links the hover base's hooks to this class's slots and signals. Tool-tip text and the
 * other-cell test go through the virtual slots showToolTipText and isReShowToolTipText, so a
 * subclass overriding those changes what the base shows. Return, clicks that clear the selection
 * and current-cell changes leave as signals.
 */
#include "QTKTableView.h"

#include <QHeaderView>
#include <QScrollBar>

namespace {
// Row height in pixels, set as the vertical header's default section size.
constexpr int defaultRowHeight = 27;
}

QTKTableView::QTKTableView(QWidget* parent)
    : QTKHoverItemView<QTableView>(parent)
{
    setAcceptDrops(true);
    setMouseTracking(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    verticalHeader()->setVisible(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setShowGrid(false);
    setSortingEnabled(true);
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->setDefaultSectionSize(defaultRowHeight);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void QTKTableView::OnToolTipTimer()
{
    onToolTipTick();
}

void QTKTableView::showToolTip(int row, int column)
{
    showTipAt(row, column);
}

bool QTKTableView::isReShowToolTipText(int row, int column)
{
    return m_hover->differsFromHoverCell(row, column);
}

QString QTKTableView::showToolTipText(const QModelIndex& index)
{
    return m_hover->displayText(index);
}

bool QTKTableView::event(QEvent* event)
{
    const bool result = QTableView::event(event);
    // After the base has handled the event, caps the viewport width at the table width minus a
    // visible vertical scroll bar: a 400-pixel table with a 12-pixel bar gives at most 388.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) {
        const QScrollBar* bar = verticalScrollBar();
        viewport()->setMaximumWidth(width() - (bar->isVisible() ? bar->width() : 0));
    }
    return result;
}

QString QTKTableView::tipText(const QModelIndex& index)
{
    return showToolTipText(index);
}

bool QTKTableView::isOtherCell(int row, int column)
{
    return isReShowToolTipText(row, column);
}

void QTKTableView::enterSelected()
{
    emit emitEnterSelect();
}

void QTKTableView::clickClearedSelection()
{
    emit emitClickClearSelect();
}

void QTKTableView::currentCellChanged(const QModelIndex& current)
{
    emit emitCurrentChanged(current);
}
