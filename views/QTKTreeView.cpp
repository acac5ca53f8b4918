/*
 * Hit-tests the expand arrows and check boxes that the tree delegate draws, using box rects,
 * margins and offsets set from outside, and tracks the node under the mouse for repainting. On
 * top-level rows a press tries the expand arrow first, then the root check box; on child rows it
 * tries the item check box. A check box press is reported with the state asked for rather than
 * applied. The hovered node is forgotten before a model swap or reset so it never points into a
 * replaced tree.
 */
#include "QTKTreeView.h"

#include "QTreeNode.h"
#include "TKViewRoles.h"

#include <QMouseEvent>

namespace {
// The expand arrow answers presses this far around it.
constexpr int expandSlack = 5;
// Child rows draw their content right of the tree's left column.
constexpr int childColumnIndent = 20;
// Marker in a box's x or y that asks for automatic placement.
constexpr int autoPlaced = -1;
// Left offset used when a check box's x is automatic.
constexpr int defaultCheckLeft = 5;
// The strip at the left edge where the child check boxes are drawn.
constexpr int checkStripWidth = 30;
const char* const selfSentKey = "Self_Seed_Msg_Key";

// Same rect as QRect(x, y, width, height), built from its inclusive corners; an x or y of -1 stays
// -1, so the automatic-placement marker survives.
QRect fromGeometry(int x, int y, int width, int height)
{
    return QRect(QPoint(x, y), QPoint(x + width - 1, y + height - 1));
}
} // namespace

QTKTreeView::QTKTreeView(QWidget* parent)
    : QTreeView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void QTKTreeView::setBackgroundColor(const QColor& color)
{
    setStyleSheet(QStringLiteral("QTreeView{background:%1;}").arg(color.name()));
}

void QTKTreeView::setCheckboxEnable(bool enable)
{
    m_checkboxEnable = enable;
}

bool QTKTreeView::isCheckboxEnable() const { return m_checkboxEnable; }

void QTKTreeView::setExpandedRect(int x, int y, int width, int height)
{
    m_expandedRect = fromGeometry(x, y, width, height);
}

void QTKTreeView::setRootCheckBoxRect(int x, int y, int width, int height)
{
    m_rootCheckBoxRect = fromGeometry(x, y, width, height);
}

void QTKTreeView::setRootCheckBoxRect(const QRect& rect)
{
    m_rootCheckBoxRect = rect;
}

void QTKTreeView::setItemCheckBoxRect(int x, int y, int width, int height)
{
    m_itemCheckBoxRect = fromGeometry(x, y, width, height);
}

void QTKTreeView::setItemCheckBoxRect(const QRect& rect)
{
    m_itemCheckBoxRect = rect;
}

void QTKTreeView::setCheckboxOffest(int offset)
{
    m_checkboxOffsets = QMargins(offset, offset, offset, offset);
}

void QTKTreeView::setCheckboxOffest(int left, int top, int right, int bottom)
{
    m_checkboxOffsets = QMargins(left, top, right, bottom);
}

void QTKTreeView::setFrameMargins(int left, int top, int right, int bottom)
{
    m_frameMargins = QMargins(left, top, right, bottom);
}

void QTKTreeView::setMsgTopAndBottom(int top, int bottom)
{
    m_msgTopMargin = top;
    m_msgBottomMargin = bottom;
}

void QTKTreeView::setMsgNameHeight(int height)
{
    m_msgNameHeight = height;
}

void QTKTreeView::dataReseted()
{
    m_hovered.forget();
}

QTreeNode* QTKTreeView::dataForIndex(const QModelIndex& index)
{
    if (!index.isValid() || !index.model())
        return nullptr;
    // The pointer role may hold a QTreeNode*, an IBaseChunk* cast down (null when it is another
    // kind of chunk), or a bare void* taken as a node.
    const QVariant value = index.data(TK_UI::ChunkPointerRole);
    if (value.userType() == qMetaTypeId<QTreeNode*>())
        return value.value<QTreeNode*>();
    if (value.userType() == qMetaTypeId<IBaseChunk*>())
        return dynamic_cast<QTreeNode*>(value.value<IBaseChunk*>());
    if (value.canConvert<void*>())
        return static_cast<QTreeNode*>(value.value<void*>());
    return nullptr;
}

QRect QTKTreeView::getChildItemDrawRect(QRect rect, int column) const
{
    rect = rect.marginsRemoved(m_frameMargins);
    if (column == 0)
        rect.setLeft(rect.left() + childColumnIndent);
    return rect;
}

bool QTKTreeView::mouseIsInCheckboxRect(QMouseEvent* event, const QModelIndex& index)
{
    // Only top-level rows have this check box, and none while check boxes are disabled.
    if (!index.isValid() || index.parent().isValid() || !m_checkboxEnable)
        return false;
    const QRect row = visualRect(index);
    const int x = m_rootCheckBoxRect.left() == autoPlaced ? defaultCheckLeft : m_rootCheckBoxRect.left();
    // An automatic y centres the box in the row: a 40-pixel row and a 16-pixel box give y 12.
    const int y = m_rootCheckBoxRect.top() == autoPlaced ? (row.height() - m_rootCheckBoxRect.height()) / 2
                                                         : m_rootCheckBoxRect.top();
    return hitBox(m_rootCheckBoxRect, row.left() + x, row.top() + y).contains(event->pos());
}

void QTKTreeView::setModel(QAbstractItemModel* newModel)
{
    // Disconnects from the old model and forgets the hover before switching, so a later reset of
    // the old model no longer reaches this view.
    if (model())
        disconnect(model(), &QAbstractItemModel::modelAboutToBeReset, this, &QTKTreeView::dataReseted);
    dataReseted();
    QTreeView::setModel(newModel);
    // A reset may come with a new tree: the hovered node must not outlive it.
    if (newModel)
        connect(newModel, &QAbstractItemModel::modelAboutToBeReset, this, &QTKTreeView::dataReseted);
}

void QTKTreeView::mouseMoveEvent(QMouseEvent* event)
{
    QTreeView::mouseMoveEvent(event);
    // The viewport is repainted only when set returns true.
    if (m_hovered.set(dataForIndex(indexAt(event->pos()))))
        viewport()->update();
}

void QTKTreeView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    // On a top-level row, presses outside column 0 are swallowed without selecting; in column 0
    // the expand arrow wins where it overlaps the root check box, and only other presses reach the
    // base and select.
    if (index.isValid() && !index.parent().isValid()) {
        if (index.column() != 0)
            return;
        if (isInExpandBox(event->pos(), index)) {
            setExpanded(index, !isExpanded(index));
            return;
        }
        if (mouseIsInCheckboxRect(event, index)) {
            emit emitCheckStateChange(index, requestedState(index));
            return;
        }
        QTreeView::mousePressEvent(event);
        return;
    }
    // Child rows and empty space: with check boxes enabled, a press on the item check box is
    // reported and the left strip where child boxes are drawn is repainted.
    if (m_checkboxEnable && isInChildCheckBox(event->pos(), index)) {
        emit emitCheckStateChange(index, requestedState(index));
        viewport()->update(QRect(0, 0, checkStripWidth, viewport()->height()));
        return;
    }
    QTreeView::mousePressEvent(event);
}

void QTKTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // With double-click expansion off, nothing happens, the base handler included.
    if (!expandsOnDoubleClick())
        return;
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid()) {
        // A double click on the root check box neither expands nor reaches the base.
        if (!mouseIsInCheckboxRect(event, index))
            QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    // Right of the last column: the row at that height still opens and closes.
    const QModelIndex rowStart = indexAt(QPoint(0, event->pos().y()));
    if (rowStart.isValid() && !rowStart.parent().isValid() && !mouseIsInCheckboxRect(event, rowStart))
        setExpanded(rowStart, !isExpanded(rowStart));
}

void QTKTreeView::leaveEvent(QEvent* event)
{
    QTreeView::leaveEvent(event);
    // The result of set is not used, so no repaint is requested here.
    m_hovered.set(nullptr);
}

void QTKTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // Invalid current indexes are not reported.
    if (current.isValid())
        emit emitCurrentChanged(current);
}

bool QTKTreeView::isInExpandBox(const QPoint& position, const QModelIndex& index) const
{
    const QRect row = visualRect(index);
    // An automatic x centres the arrow across a square of the row's height at its left: row height
    // 30 and arrow width 10 give x 10, and the slack widens the 10 by 10 hit area to 20 by 20.
    const int x = m_expandedRect.left() == autoPlaced ? (row.height() - m_expandedRect.width()) / 2
                                                      : m_expandedRect.left();
    const int y = m_expandedRect.top() == autoPlaced ? (row.height() - m_expandedRect.height()) / 2
                                                     : m_expandedRect.top();
    const QPoint topLeft(row.left() + x, row.top() + y);
    const QRect arrow(topLeft, m_expandedRect.size());
    return arrow.adjusted(-expandSlack, -expandSlack, expandSlack, expandSlack).contains(position);
}

bool QTKTreeView::isInChildCheckBox(const QPoint& position, const QModelIndex& index) const
{
    // Empty space holds no check box, whatever the geometry would say.
    if (!index.isValid())
        return false;
    const QRect content = getChildItemDrawRect(visualRect(index), index.column());
    const QTreeNode* node = dataForIndex(index);
    // A node whose selfSentKey flag is true has no name line above its box.
    const int nameHeight = node && node->getBoolValue(selfSentKey) ? 0 : m_msgNameHeight;
    const int x = m_itemCheckBoxRect.left() == autoPlaced ? defaultCheckLeft : m_itemCheckBoxRect.left();
    // Centres the box between the top margin plus name line and the bottom margin; with top -1,
    // bottom()+1 is one less than the box height. Content 60, margins 4 and 4, name 16, box 16:
    // (60-1-16-4-4-15)/2 = 10, so y = 4+16+10 = 30.
    const int y = m_itemCheckBoxRect.top() == autoPlaced
        ? m_msgTopMargin + nameHeight
            + (content.height() - 1 - nameHeight - m_msgTopMargin - m_msgBottomMargin
               - (m_itemCheckBoxRect.bottom() + 1))
                / 2
        : m_itemCheckBoxRect.top();
    return hitBox(m_itemCheckBoxRect, content.left() + x, content.top() + y).contains(position);
}

QRect QTKTreeView::hitBox(const QRect& box, int left, int top) const
{
    // The box's size placed at (left, top), grown on each side by the check box offsets.
    return QRect(QPoint(left, top), box.size()).marginsAdded(m_checkboxOffsets);
}

int QTKTreeView::requestedState(const QModelIndex& index)
{
    const QTreeNode* node = dataForIndex(index);
    // Asks for Checked unless the node is already Checked, so a partly checked node asks for
    // Checked; a row with no node asks for Unchecked.
    return node && node->GetCheck() != Qt::Checked ? Qt::Checked : Qt::Unchecked;
}
