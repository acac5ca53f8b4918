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

void QMessageTreeView::setMsgCheckedArea(QRect left, QRect right)
{
    m_leftArea = left;
    m_rightArea = right;
}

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
    // Boxes that are not drawn take no presses.
    const auto* bubbles = qobject_cast<QMessageTreeViewDelegate*>(itemDelegate());
    if (!isCheckboxEnable() || (bubbles && !bubbles->isShowCheckBox()))
        return;
    const QModelIndex index = indexAt(event->pos());
    auto* node = dynamic_cast<QWhatsappMessageNode*>(dataForIndex(index));
    if (!node || (!node->isFile() && node->getMessage().empty()))
        return;
    const QRect row = visualRect(index);
    QRect hit;
    if (bubbles && !bubbles->isLeftSide(*node))
        hit = QRect(QPoint(row.right() - m_rightArea.right() - 1, row.top() + m_rightArea.top()),
                    QPoint(row.right() - m_rightArea.left() - 1, row.top() + m_rightArea.bottom()));
    else
        hit = m_leftArea.translated(row.topLeft());
    if (!hit.contains(event->pos()))
        return;
    emit emitCheckStateChange(index, node->GetCheck() == 2 ? 0 : 2);
    viewport()->update(QRect(0, 0, 30, viewport()->height()));
}
