/*
 * An icon-mode list view that accepts drops and tracks the mouse, and turns the hooks of the
 * shared hover base into its own signals: Backspace, Return with a selection, a click on empty
 * space that clears the selection, and a new current index. Its tool tips show the item's display
 * text, read through the sort model when there is one.
 */
#include "QTKListView.h"

#include <QScrollBar>

QTKListView::QTKListView(QWidget* parent)
    : QTKHoverItemView<QListView>(parent)
{
    setAcceptDrops(true);
    // Tracking makes mouse moves arrive without a pressed button, which drives hover and tool
    // tips.
    setMouseTracking(true);
    setViewMode(QListView::IconMode);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void QTKListView::setVerticalScrollBar(QScrollBar* bar)
{
    QListView::setVerticalScrollBar(bar);
    // UniqueConnection keeps a bar that is set twice from being connected twice.
    connect(bar, &QScrollBar::actionTriggered, this, &QTKListView::verticalScrollbarAction, Qt::UniqueConnection);
    connect(bar, &QScrollBar::valueChanged, this, &QTKListView::verticalScrollbarValueChanged, Qt::UniqueConnection);
}

void QTKListView::OnToolTipTimer()
{
    onToolTipTick();
}

void QTKListView::showToolTip(int row, int column)
{
    showTipAt(row, column);
}

QString QTKListView::showToolTipText(const QModelIndex& index)
{
    return m_hover->displayText(index);
}

QString QTKListView::tipText(const QModelIndex& index)
{
    return showToolTipText(index);
}

bool QTKListView::takeKey(QKeyEvent* event)
{
    // Any other key falls through to the base view.
    if (event->key() != Qt::Key_Backspace)
        return false;
    emit emitKeyBackspace();
    return true;
}

void QTKListView::enterSelected()
{
    emit emitEnterSelect();
}

void QTKListView::clickClearedSelection()
{
    emit emitClickClearSelect();
}

void QTKListView::currentCellChanged(const QModelIndex& current)
{
    emit emitCurrentChanged(current);
}
