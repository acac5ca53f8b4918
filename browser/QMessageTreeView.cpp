/*
 * Lays out the model's rows under the root index as a single column of rows of differing heights,
 * each as tall as its delegate's size hint, and scrolls by whole rows: the vertical scroll bar's
 * value is the number of the top row. Heights are measured when first asked for and kept by row
 * number in a bounded cache, which layout, reset, resize, inserted or removed rows and content
 * changes drop. Painting, hit testing, selection and scrolling all walk the rows from the top row
 * down until the viewport's bottom is passed. A press on a message's check area emits a check
 * state change, mouse events select nothing, and the hovered node is forgotten before any model
 * reset.
 */
#include "QMessageTreeView.h"

#include "QMessageTreeViewDelegate.h"
#include "QTKViewRowData.h"
#include "QTreeNode.h"
#include "QWhatsappMessageNode.h"

#include "TKViewRoles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {
// The strip at the left edge where the message check boxes stand.
constexpr int kCheckStripWidth = 30;
// Heights kept at most: a wheel through a long chat keeps no more than this.
constexpr int kKeptHeights = 4096;
} // namespace

// Mouse tracking delivers move events with no button held, which the hover highlight needs; the
// horizontal range stays zero because every row spans the viewport's width.
QMessageTreeView::QMessageTreeView(QWidget* parent)
    : QAbstractItemView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    horizontalScrollBar()->setRange(0, 0);
}

void QMessageTreeView::setCheckboxEnable(bool enable) { m_checkboxEnable = enable; }
bool QMessageTreeView::isCheckboxEnable() const { return m_checkboxEnable; }
// The box is in row coordinates: checkBoxAt moves it to the row's top left, or mirrors it from the
// row's right edge for a bubble not on the left side.
void QMessageTreeView::setMsgCheckedArea(QRect box) { m_checkArea = box; }

// Both connections are cut from the old model first, so its resets and removals no longer reach
// this view, and the hovered node is forgotten because it belongs to the old model's rows.
void QMessageTreeView::setModel(QAbstractItemModel* newModel)
{
    if (model()) {
        disconnect(model(), &QAbstractItemModel::modelAboutToBeReset, this, nullptr);
        disconnect(model(), &QAbstractItemModel::rowsRemoved, this, nullptr);
    }
    m_hovered.forget();
    QAbstractItemView::setModel(newModel);
    if (newModel) {
        // A reset may come with a new tree: the hovered node must not outlive it.
        connect(newModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_hovered.forget(); });
        // Cached heights are keyed by row number and rows after a removal shift up, so the whole
        // layout, which drops every height, is redone.
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, &QMessageTreeView::doItemsLayout);
    }
    doItemsLayout();
}

int QMessageTreeView::rowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }
int QMessageTreeView::topRow() const { return verticalScrollBar()->value(); }

QModelIndex QMessageTreeView::rowIndex(int row) const
{
    return model() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

// Without a delegate or a valid index the height is 0, and a negative hint becomes 0. When the
// cache holds kKeptHeights entries it is emptied whole rather than trimmed, so long scrolls only
// cost remeasuring.
int QMessageTreeView::rowHeight(int row) const
{
    const auto kept = m_heights.constFind(row);
    if (kept != m_heights.constEnd())
        return *kept;
    const QModelIndex index = rowIndex(row);
    QStyleOptionViewItem option = viewOptions();
    // As a tree view measures: the height does not depend on the width.
    option.rect.setWidth(-1);
    QAbstractItemDelegate* delegate = itemDelegate(index);
    const int height = delegate && index.isValid() ? std::max(delegate->sizeHint(option, index).height(), 0) : 0;
    if (m_heights.size() >= kKeptHeights)
        m_heights.clear();
    m_heights.insert(row, height);
    return height;
}

void QMessageTreeView::dropHeights() { m_heights.clear(); }

// A range at least as long as the cache clears it outright: with 3 heights kept, rows 10 to 20
// give 10 >= 3, so no per-row removal runs.
void QMessageTreeView::dropHeights(int first, int last)
{
    if (last - first >= m_heights.size()) {
        dropHeights();
        return;
    }
    for (int row = first; row <= last; ++row)
        m_heights.remove(row);
}

// Visits rows from the top row with their viewport rectangles, y starting at 0, until visit
// returns false, the rows end, or y reaches the viewport's height; the last row visited may be cut
// off at the bottom, and rows above the top row are never visited.
template <class Visit>
void QMessageTreeView::forEachShownRow(Visit visit) const
{
    const int bottom = viewport()->height();
    const int width = viewport()->width();
    const int count = rowCount();
    for (int row = topRow(), y = 0; row < count && y < bottom; ++row) {
        const int height = rowHeight(row);
        if (!visit(row, QRect(0, y, width, height)))
            return;
        y += height;
    }
}

// top is written only when the row is visited, so false means the row is above the top row or
// below the viewport.
bool QMessageTreeView::shownTop(int row, int& top) const
{
    bool shown = false;
    forEachShownRow([&](int at, const QRect& rect) {
        if (at != row)
            return true;
        top = rect.top();
        shown = true;
        return false;
    });
    return shown;
}

// Only column-0 rows directly under the root index have a rectangle, and only while they are on
// screen; any other index gets an empty one.
QRect QMessageTreeView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0)
        return QRect();
    int top = 0;
    if (!shownTop(index.row(), top))
        return QRect();
    return QRect(0, top, viewport()->width(), rowHeight(index.row()));
}

// QRect's bottom is top plus height minus one, so a zero-height row never matches a point.
QModelIndex QMessageTreeView::indexAt(const QPoint& point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return QModelIndex();
    QModelIndex found;
    forEachShownRow([&](int row, const QRect& rect) {
        if (point.y() < rect.top() || point.y() > rect.bottom())
            return true;
        found = rowIndex(row);
        return false;
    });
    return found;
}

// Adds rows above while the total still fits the viewport; the row itself always counts, even when
// taller. Viewport 100, row 5 of height 40, row 4 of 30, row 3 of 40: 40, then 70, then 110 does
// not fit, so 4.
int QMessageTreeView::topRowEndingWith(int row) const
{
    const int bottom = viewport()->height();
    int used = rowHeight(row);
    int top = row;
    while (top > 0 && used + rowHeight(top - 1) <= bottom)
        used += rowHeight(--top);
    return top;
}

// Every hint only picks a top row; the scroll bar clamps it to the range updateGeometries set.
// EnsureVisible moves up only for a row above the top, and otherwise never moves the top upward.
void QMessageTreeView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    const int row = index.row();
    int top = topRow();
    switch (hint) {
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = topRowEndingWith(row);
        break;
    case PositionAtCenter: {
        const int middle = viewport()->height() / 2;
        int above = rowHeight(row) / 2;
        top = row;
        // Rows above are added while half the row plus them still fit in the viewport's upper
        // half.
        while (top > 0 && above + rowHeight(top - 1) <= middle)
            above += rowHeight(--top);
        break;
    }
    case EnsureVisible: {
        int shown = 0;
        if (row < top)
            top = row;
        else if (!shownTop(row, shown) || shown + rowHeight(row) > viewport()->height())
            top = std::max(topRow(), topRowEndingWith(row));
        break;
    }
    }
    verticalScrollBar()->setValue(top);
}

// Going down, returns the first row whose bottom passes a page below the row's top: page 100,
// heights 40, 40, 40 give 40, 80, 120, so row plus 2. Going up, the first row above whose top is a
// page or more higher. Running out yields the last or first row.
int QMessageTreeView::rowAPageFrom(int row, bool down) const
{
    const int page = viewport()->height();
    const int count = rowCount();
    if (down) {
        // The row holding the point a page below the row's top.
        for (int at = row, top = 0; at < count; ++at) {
            top += rowHeight(at);
            if (top > page)
                return at;
        }
        return count - 1;
    }
    for (int at = row - 1, top = 0; at >= 0; --at) {
        top -= rowHeight(at);
        if (top <= -page)
            return at;
    }
    return 0;
}

// Steps from the row in the given direction to the first enabled one; when none is found before
// the end, the starting row comes back even if it is disabled.
int QMessageTreeView::enabledRow(int row, int step) const
{
    const int count = rowCount();
    for (int at = row; at >= 0 && at < count; at += step) {
        if (model()->flags(rowIndex(at)) & Qt::ItemIsEnabled)
            return at;
    }
    return row;
}

// Page moves search for an enabled row back toward the start row, so the cursor never lands beyond
// the row a page away; left and right keep the current row in this single column.
QModelIndex QMessageTreeView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = rowCount();
    if (count == 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return rowIndex(enabledRow(0, 1));
    const int row = current.row();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        return row > 0 ? rowIndex(enabledRow(row - 1, -1)) : current;
    case MoveDown:
    case MoveNext:
        return row + 1 < count ? rowIndex(enabledRow(row + 1, 1)) : current;
    case MovePageUp:
        return rowIndex(enabledRow(rowAPageFrom(row, false), 1));
    case MovePageDown:
        return rowIndex(enabledRow(rowAPageFrom(row, true), -1));
    case MoveHome:
        return rowIndex(enabledRow(0, 1));
    case MoveEnd:
        return rowIndex(enabledRow(count - 1, -1));
    case MoveLeft:
    case MoveRight:
        return current;
    }
    return current;
}

// Rows have no pixel position but the shown ones': the scroll position is the top row.
int QMessageTreeView::horizontalOffset() const { return 0; }
int QMessageTreeView::verticalOffset() const { return 0; }
bool QMessageTreeView::isIndexHidden(const QModelIndex&) const { return false; }

// Only shown rows can be reached by a rectangle; each row it touches is added as its own range.
void QMessageTreeView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    QItemSelection rows;
    const QRect area = rect.normalized();
    forEachShownRow([&](int row, const QRect& rowRect) {
        if (rowRect.intersects(area))
            rows.select(rowIndex(row), rowIndex(row));
        return true;
    });
    selectionModel()->select(rows, command);
}

// Rows off screen add nothing to the region.
QRegion QMessageTreeView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    forEachShownRow([&](int row, const QRect& rect) {
        if (selection.contains(rowIndex(row)))
            region += rect;
        return true;
    });
    return region;
}

// Ten rows of 30 in a viewport of 100: 30, 60, 90 fit and 120 does not, so fit is 3, the page is 3
// rows and the range 0 to 7, with rows 7 to 9 shown at the end. The page stays at least 1 when
// even the last row is taller than the viewport.
void QMessageTreeView::updateGeometries()
{
    // The last rows that fit whole: the scroll bar ends with them at the bottom.
    const int count = rowCount();
    const int bottom = viewport()->height();
    int fit = 0;
    for (int row = count - 1, used = 0; row >= 0; --row) {
        used += rowHeight(row);
        if (used > bottom)
            break;
        ++fit;
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(std::max(fit, 1));
    bar->setRange(0, std::max(count - fit, 0));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void QMessageTreeView::doItemsLayout()
{
    // Heights are dropped before the base layout so that it measures the rows anew.
    dropHeights();
    QAbstractItemView::doItemsLayout();
}

void QMessageTreeView::reset()
{
    QAbstractItemView::reset();
    // The new rows are measured and the scroll bar ranged now, not at Qt's
    // delayed layout: a reset to fewer rows paints none of the old ones.
    dropHeights();
    updateGeometries();
    viewport()->update();
}

void QMessageTreeView::resizeEvent(QResizeEvent* event)
{
    dropHeights();
    QAbstractItemView::resizeEvent(event);
}

void QMessageTreeView::scrollContentsBy(int, int)
{
    // Rows of different heights move by no common distance: the view is painted anew.
    viewport()->update();
}

void QMessageTreeView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    QStyleOptionViewItem base = viewOptions();
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus() || viewport()->hasFocus();
    const QRect area = event->rect();
    // Zero-height rows and rows outside the repainted area are not painted. Hover compares nodes
    // rather than indexes. Disabling by model flags, and the active or inactive palette, apply
    // only while the view's own state is enabled.
    forEachShownRow([&](int row, const QRect& rect) {
        if (rect.height() == 0 || !rect.intersects(area))
            return true;
        const QModelIndex index = rowIndex(row);
        QStyleOptionViewItem option = base;
        option.rect = rect;
        option.showDecorationSelected = true;
        option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focused && index == current)
            option.state |= QStyle::State_HasFocus;
        const QTreeNode* node = QTKViewRowData::node(index);
        option.state.setFlag(QStyle::State_MouseOver, node && node == m_hovered.node());
        if (option.state.testFlag(QStyle::State_Enabled)) {
            if (!(model()->flags(index) & Qt::ItemIsEnabled)) {
                option.state &= ~QStyle::State_Enabled;
                option.palette.setCurrentColorGroup(QPalette::Disabled);
            } else {
                option.palette.setCurrentColorGroup(option.state.testFlag(QStyle::State_Active) ? QPalette::Active
                                                                                                : QPalette::Inactive);
            }
        }
        itemDelegate(index)->paint(&painter, option, index);
        return true;
    });
}

void QMessageTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QVector<int>& roles)
{
    // A change naming only check roles is only repainted, keeping heights and scroll range; any
    // other change, or one naming no roles, drops the changed rows' heights and re-ranges the bar.
    const bool checkOnly = !roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [](int role) {
        return role == Qt::CheckStateRole || role == TK_UI::TreeCheckRole;
    });
    if (!checkOnly) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        dropHeights(topLeft.row(), bottomRight.row());
        updateGeometries();
    }
    viewport()->update();
}

void QMessageTreeView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    // Rows after the inserted ones shift down, so the heights kept by row number are all dropped
    // through a new layout.
    doItemsLayout();
}

void QMessageTreeView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (QWhatsappMessageNode* node = checkBoxAt(event->pos(), index)) {
        // A node in state 2 goes to 0 and any other state, 1 included, to 2; the press goes no
        // further, so it changes neither the current row nor the selection, and only the left
        // strip is repainted.
        emit emitCheckStateChange(index, node->GetCheck() == 2 ? 0 : 2);
        viewport()->update(QRect(0, 0, kCheckStripWidth, viewport()->height()));
        return;
    }
    // The view remembers the pressed row, so that the release reaches the
    // delegate, whose play button acts on it.
    QAbstractItemView::mousePressEvent(event);
}

void QMessageTreeView::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractItemView::mouseMoveEvent(event);
    // A repaint happens only when set reports the hovered node changed, not on every move within a
    // row.
    if (m_hovered.set(QTKViewRowData::node(indexAt(event->pos()))))
        viewport()->update();
}

void QMessageTreeView::leaveEvent(QEvent* event)
{
    QAbstractItemView::leaveEvent(event);
    m_hovered.set(nullptr);
}

QItemSelectionModel::SelectionFlags QMessageTreeView::selectionCommand(const QModelIndex& index,
                                                                       const QEvent* event) const
{
    // Bubbles draw no selection: the mouse selects no row.
    if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
                  || event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    return QAbstractItemView::selectionCommand(index, event);
}

// Null when boxes are off in the view or the delegate hides them, when the row is not a message
// node, or when the message is no file and has empty text. A delegate of another type counts as
// showing boxes on the left.
QWhatsappMessageNode* QMessageTreeView::checkBoxAt(const QPoint& position, const QModelIndex& index) const
{
    // Boxes that are not drawn take no presses.
    const auto* bubbles = qobject_cast<QMessageTreeViewDelegate*>(itemDelegate());
    if (!m_checkboxEnable || (bubbles && !bubbles->isShowCheckBox()))
        return nullptr;
    auto* node = dynamic_cast<QWhatsappMessageNode*>(QTKViewRowData::node(index));
    if (!node || (!node->isFile() && node->getMessage().empty()))
        return nullptr;
    const QRect row = visualRect(index);
    QRect hit;
    // Mirrored about the row's right edge: with the right edge at 799 and the area spanning x 5 to
    // 24, the hit spans 774 to 793.
    if (bubbles && !bubbles->isLeftSide(*node))
        hit = QRect(QPoint(row.right() - m_checkArea.right() - 1, row.top() + m_checkArea.top()),
                    QPoint(row.right() - m_checkArea.left() - 1, row.top() + m_checkArea.bottom()));
    else
        hit = m_checkArea.translated(row.topLeft());
    return hit.contains(position) ? node : nullptr;
}
