#include "QMessageTreeView.h"

#include "QMessageTreeViewDelegate.h"
#include "QWhatsappMessageNode.h"

#include "TKViewRoles.h"

#include <QMouseEvent>

#include <algorithm>

QMessageTreeView::QMessageTreeView(QWidget* parent)
    : QTKTreeView(parent)
{
}

void QMessageTreeView::setMsgCheckedArea(QRect box) { m_checkArea = box; }

void QMessageTreeView::scrollContentsBy(int dx, int dy)
{
    QTKTreeView::scrollContentsBy(dx, dy);
    viewport()->update();
}

void QMessageTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QVector<int>& roles)
{
    const bool checkOnly = !roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [](int role) {
        return role == Qt::CheckStateRole || role == TK_UI::TreeCheckRole;
    });
    if (!checkOnly) {
        QTKTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    viewport()->update();
}

void QMessageTreeView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (QWhatsappMessageNode* node = checkBoxAt(event->pos(), index)) {
        emit emitCheckStateChange(index, node->GetCheck() == 2 ? 0 : 2);
        viewport()->update(QRect(0, 0, 30, viewport()->height()));
        return;
    }
    // Qt's view remembers the pressed row, so that the release reaches the
    // delegate, whose play button acts on it. The plain tree's own boxes and
    // arrows are not drawn on bubbles: its hit tests are left out.
    QTreeView::mousePressEvent(event);
}

QItemSelectionModel::SelectionFlags QMessageTreeView::selectionCommand(const QModelIndex& index,
                                                                       const QEvent* event) const
{
    // Bubbles draw no selection: the mouse selects no row.
    if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
                  || event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    return QTKTreeView::selectionCommand(index, event);
}

QWhatsappMessageNode* QMessageTreeView::checkBoxAt(const QPoint& position, const QModelIndex& index) const
{
    // Boxes that are not drawn take no presses.
    const auto* bubbles = qobject_cast<QMessageTreeViewDelegate*>(itemDelegate());
    if (!isCheckboxEnable() || (bubbles && !bubbles->isShowCheckBox()))
        return nullptr;
    auto* node = dynamic_cast<QWhatsappMessageNode*>(dataForIndex(index));
    if (!node || (!node->isFile() && node->getMessage().empty()))
        return nullptr;
    const QRect row = visualRect(index);
    QRect hit;
    if (bubbles && !bubbles->isLeftSide(*node))
        hit = QRect(QPoint(row.right() - m_checkArea.right() - 1, row.top() + m_checkArea.top()),
                    QPoint(row.right() - m_checkArea.left() - 1, row.top() + m_checkArea.bottom()));
    else
        hit = m_checkArea.translated(row.topLeft());
    return hit.contains(position) ? node : nullptr;
}
