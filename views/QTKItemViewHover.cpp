/*
 * Tracks the cell under a view's mouse and pushes its row into the sort model, the source model
 * and the delegate through hooks, repainting the old and new rows. A polling timer lets the view
 * ask takeDueToolTip whether the mouse has stayed on one cell past the show time; hoverCell
 * restarts that wait on every cell change. mousePressed records a press that any later move marks
 * as moved, so releaseClearsSelection can recognise a still click. After dragFinish, the next
 * cellUnderMouse reads the cursor instead of the event.
 */
#include "QTKItemViewHover.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QCursor>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTimer>
#include <QToolTip>

namespace {
// A tip shows at the first tick after the show time has passed, e.g. with 1000 ms it appears
// between 1000 and about 1100 ms.
constexpr int toolTipPollMs = 100;
}

// The timer is parented to the view, which frees it; this class never deletes it.
QTKItemViewHover::QTKItemViewHover(QAbstractItemView* view)
    : m_view(view)
    , m_toolTipTimer(new QTimer(view))
{
}

void QTKItemViewHover::setSourceModel(QAbstractItemModel* model, HoverHook hover)
{
    m_sourceModel = model;
    m_sourceHover = std::move(hover);
}

void QTKItemViewHover::setSortModel(QAbstractProxyModel* model, HoverHook hover)
{
    m_sortModel = model;
    m_sortHover = std::move(hover);
}

void QTKItemViewHover::setDelegate(HoverHook hover, FlagHook inControlRect)
{
    m_delegateHover = std::move(hover);
    m_delegateInControlRect = std::move(inControlRect);
}

bool QTKItemViewHover::mouseIsInCtrlRect() const
{
    return m_delegateInControlRect && m_delegateInControlRect();
}

void QTKItemViewHover::setToolTip(bool on)
{
    // The timer runs either way; the flag decides whether a tip shows.
    m_toolTipOn = on;
    // The timer is restarted even when tips are switched off.
    m_toolTipTimer->start(toolTipPollMs);
}

bool QTKItemViewHover::takeDueToolTip()
{
    // The elapsed timer stays invalid until the first cell change, so no tip shows before the
    // mouse has entered a cell; m_toolTipShown limits it to once per cell.
    if (m_toolTipShown || !m_sinceCellChange.isValid() || m_sinceCellChange.elapsed() <= m_toolTipShowTime)
        return false;
    m_toolTipShown = true;
    return true;
}

QString QTKItemViewHover::toolTipFor(const QModelIndex& index, const QString& viewText) const
{
    // A callback replaces the text outright, so if it returns an empty string nothing shows.
    return m_toolTipCallBack ? m_toolTipCallBack(index) : viewText;
}

QString QTKItemViewHover::displayText(const QModelIndex& index) const
{
    if (!index.isValid())
        return QString();
    // With a sort model, an index from another model is read directly; with only a source model
    // the index is read as it is; with neither, the text is empty.
    if (m_sortModel) {
        // Only an index of the sort model itself can be mapped through it.
        const QModelIndex source =
            index.model() == m_sortModel.data() ? m_sortModel->mapToSource(index) : index;
        return source.data(Qt::DisplayRole).toString();
    }
    if (m_sourceModel)
        return index.data(Qt::DisplayRole).toString();
    return QString();
}

bool QTKItemViewHover::differsFromHoverCell(int row, int column) const
{
    return row != m_hoverRow || column != m_hoverColumn;
}

QPoint QTKItemViewHover::cellUnderMouse(const QPoint& position)
{
    // Any move counts, even one back to the press point, so a press, a move and a release at the
    // same spot does not clear the selection.
    m_movedSincePress = true;
    QPoint at = position;
    if (m_dragFinished) {
        // After a drag the event's position is stale; the cursor tells where the mouse is.
        m_dragFinished = false;
        at = m_view->viewport()->mapFromGlobal(QCursor::pos());
    }
    const QModelIndex index = m_view->indexAt(at);
    // Returned as (column, row): x is the column, and callers take the row from y().
    return index.isValid() ? QPoint(index.column(), index.row()) : QPoint(-1, -1);
}

void QTKItemViewHover::hoverCell(int row, int column, bool cellChanged)
{
    if (cellChanged) {
        m_toolTipShown = false;
        m_sinceCellChange.start();
        // Hides any visible tip, so the old cell's tip does not stay over the new one.
        QToolTip::hideText();
    }
    updateRow(row);
    m_hoverColumn = column;
}

void QTKItemViewHover::updateRow(int row)
{
    // A move across the columns of one row pushes nothing and repaints nothing.
    if (row == m_hoverRow)
        return;
    if (m_sortHover)
        m_sortHover(row);
    if (m_sourceHover)
        m_sourceHover(row);
    // Repaints only once a model has been given through setSourceModel or setSortModel; a model
    // installed on the view alone is not enough.
    if (hasModel()) {
        // The old row is repainted from m_hoverRow before it is overwritten below.
        repaintRow(m_hoverRow);
        repaintRow(row);
    }
    m_hoverRow = row;
    if (m_delegateHover)
        m_delegateHover(row);
}

void QTKItemViewHover::leave()
{
    // A tip of a cell or of an in-cell button goes with the pointer.
    QToolTip::hideText();
    if (m_sortHover)
        m_sortHover(-1);
    if (m_delegateHover)
        m_delegateHover(-1);
    if (m_sourceHover)
        m_sourceHover(-1);
    // repaintRow ignores -1, so a second leave in a row repaints nothing.
    repaintRow(m_hoverRow);
    m_hoverRow = -1;
    m_hoverColumn = -1;
}

void QTKItemViewHover::mousePressed(const QPoint& position)
{
    m_movedSincePress = false;
    m_pressPosition = position;
}

bool QTKItemViewHover::releaseClearsSelection(const QPoint& position) const
{
    // All five must hold: no move since the press, the same position, single selection mode, the
    // option on, and no item under the point.
    return !m_movedSincePress && position == m_pressPosition
        && m_view->selectionMode() == QAbstractItemView::SingleSelection && m_clickClearsSingleSelection
        && !m_view->indexAt(position).isValid();
}

bool QTKItemViewHover::keyPress(QKeyEvent* event, const std::function<void()>& enterSelect) const
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter are accepted even without a selection, so the base view never sees
        // them.
        if (m_view->selectionModel() && m_view->selectionModel()->hasSelection())
            enterSelect();
        event->accept();
        return true;
    case Qt::Key_Tab:
        // Tab is ignored but reported as taken, so the base view does not move the current cell
        // and the event goes on to the parent.
        event->ignore();
        return true;
    default:
        return false;
    }
}

void QTKItemViewHover::repaintRow(int row) const
{
    const QAbstractItemModel* model = m_view->model();
    if (row < 0 || !model)
        return;
    // Updates each column of the row under the root index, from last to first.
    for (int column = model->columnCount(m_view->rootIndex()) - 1; column >= 0; --column)
        m_view->update(model->index(row, column, m_view->rootIndex()));
}

bool QTKItemViewHover::hasModel() const
{
    // The QPointer members turn null once their model is destroyed.
    return m_sourceModel || m_sortModel;
}
