#include "QTKBaseTreeFilterModel.h"

#include "QBaseTreeViewModel.h"
#include "QTreeNode.h"
#include "TKCheckState.h"
#include "TKViewRoles.h"

#include <QSignalBlocker>

namespace {
// What a check changes: views that size rows by their content need not measure them again.
const QVector<int> kCheckRoles{Qt::CheckStateRole, TK_UI::TreeCheckRole};
} // namespace

QTKBaseTreeFilterModel::QTKBaseTreeFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

QModelIndex QTKBaseTreeFilterModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!parent.isValid() && column > 0)
        return QModelIndex();
    return QSortFilterProxyModel::index(row, column, parent);
}

QVariant QTKBaseTreeFilterModel::data(const QModelIndex& index, int role) const
{
    return sourceModel() ? sourceModel()->data(mapToSource(index), role) : QVariant();
}

bool QTKBaseTreeFilterModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || (role != TK_UI::TreeCheckRole && role != Qt::CheckStateRole))
        return QSortFilterProxyModel::setData(index, value, role);
    if (!nodeAt(index))
        return QSortFilterProxyModel::setData(index, value, role);
    const int state = value.toInt();
    const bool childrenTaken = checkRowAndChildren(index, state);
    emit dataChanged(index, index, kCheckRoles);
    if (childrenTaken)
        emitChildrenChanged(index);

    const QModelIndex up = parent(index);
    if (up.isValid()) {
        if (QTreeNode* upNode = nodeAt(up))
            upNode->SetCheck(getCheckStateForChildModel(up));
        emit dataChanged(up, up, kCheckRoles);
    }
    return true;
}

bool QTKBaseTreeFilterModel::checkRowAndChildren(const QModelIndex& index, int state)
{
    QTreeNode* node = nodeAt(index);
    node->SetCheck(state);
    const int rows = rowCount(index);
    const int columns = columnCount(index);
    if (state == TK_UI::PartlyChecked || rows <= 0 || columns <= 0)
        return false;
    // Every child shows: the node's own walk, without an index made for each.
    if (columns == 1 && rows == node->getChildrenCount()) {
        node->setCheckAllItem(state != TK_UI::Unchecked);
        return true;
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (QTreeNode* child = nodeAt(this->index(row, column, index)))
                child->SetCheck(state);
        }
    }
    return true;
}

void QTKBaseTreeFilterModel::emitChildrenChanged(const QModelIndex& index)
{
    emit dataChanged(this->index(0, 0, index), this->index(rowCount(index) - 1, columnCount(index) - 1, index),
                     kCheckRoles);
}

void QTKBaseTreeFilterModel::setFilterRegExp(const QRegExp& expression)
{
    refilter([this, &expression] { QSortFilterProxyModel::setFilterRegExp(expression); });
    {
        // The reset repaints every row: a signal a row would only have the
        // view find each among its rows and measure it again.
        const QSignalBlocker quiet(this);
        refreshAllCheckState();
    }
    emit rootItemCheckChange(getItemChangeState());
}

void QTKBaseTreeFilterModel::refilter(const std::function<void()>& change)
{
    // Qt applies a new filter to the rows it has mapped range by range, and
    // walks every persistent index for each range: over a chat of half a
    // million messages that grows with the square of its rows. Without a
    // source nothing is mapped, so the change costs nothing, and the source
    // given back is filtered afresh, in one reset.
    QAbstractItemModel* source = sourceModel();
    setSourceModel(nullptr);
    change();
    setSourceModel(source);
}

void QTKBaseTreeFilterModel::refreshIndex(const QModelIndex& index)
{
    if (index.isValid())
        emit dataChanged(index, index);
}

int QTKBaseTreeFilterModel::getCheckStateForChildModel(const QModelIndex& parent) const
{
    const int rows = rowCount(parent);
    const int columns = parent.isValid() ? columnCount(parent) : 1;
    int total = 0;
    int checked = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QTreeNode* node = nodeAt(index(row, column, parent));
            if (!node)
                continue;
            const int state = node->GetCheck();
            if (state == TK_UI::PartlyChecked)
                return TK_UI::PartlyChecked;
            ++total;
            if (state == TK_UI::Checked)
                ++checked;
        }
    }
    if (total == 0)
        return TK_UI::Unchecked;
    return TK_UI::aggregateCheckState(checked, total);
}

int QTKBaseTreeFilterModel::getItemChangeState() const { return getCheckStateForChildModel(QModelIndex()); }

int QTKBaseTreeFilterModel::checkAllItemState() const
{
    const QTreeNode* first = nodeAt(index(0, 0));
    const QTreeNode* root = first ? first->getParent() : nullptr;
    if (!root)
        return TK_UI::Unchecked;
    if (root->getCheckCount() == root->getFileCount())
        return TK_UI::Checked;
    return root->getCheckCount() != 0 ? TK_UI::PartlyChecked : TK_UI::Unchecked;
}

void QTKBaseTreeFilterModel::refreshAllCheckState()
{
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex top = index(row, 0);
        QTreeNode* node = nodeAt(top);
        const int shown = rowCount(top);
        if (!node || shown == 0)
            continue;
        // Every child shows: the node's own walk over its children, where an
        // index made and mapped for each would cost a long chat's reset a third again.
        const bool allShown = columnCount(top) == 1 && shown == node->getChildrenCount();
        node->SetCheck(allShown ? node->getCheckStateForChild() : getCheckStateForChildModel(top));
    }
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0), kCheckRoles);
}

void QTKBaseTreeFilterModel::OnItemStateChange() { emit rootItemCheckChange(getItemChangeState()); }

void QTKBaseTreeFilterModel::updateAllChildState()
{
    refreshAllCheckState();
    OnItemStateChange();
}

void QTKBaseTreeFilterModel::itemCheckStateChanged(const QModelIndex& index, int state)
{
    if (!index.isValid())
        return;
    setData(index, state, TK_UI::TreeCheckRole);
    OnItemStateChange();
    emit checkStateChange();
}

void QTKBaseTreeFilterModel::setAllItemCheck(int state) { checkVisibleTopLevelRows(state); }

void QTKBaseTreeFilterModel::OnStateChanged(int state)
{
    checkVisibleTopLevelRows(state);
    OnItemStateChange();
}

bool QTKBaseTreeFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return true;
    // A child row stays with a matching parent. The parent is tested where it
    // stands, so that rows deeper than the top level follow their own parent.
    if (sourceParent.isValid())
        return QSortFilterProxyModel::filterAcceptsRow(sourceParent.row(), sourceParent.parent());
    const QModelIndex topLevel = sourceModel()->index(sourceRow, 0, sourceParent);
    const int children = sourceModel()->rowCount(topLevel);
    for (int row = 0; row < children; ++row) {
        if (filterAcceptsRow(row, topLevel))
            return true;
    }
    return false;
}

QTreeNode* QTKBaseTreeFilterModel::nodeAt(const QModelIndex& proxyIndex) const
{
    return QBaseTreeViewModel::dataForIndex(proxyIndex);
}

void QTKBaseTreeFilterModel::checkVisibleTopLevelRows(int state)
{
    // The nodes first, then one change per parent: a change of one row makes
    // the view measure rows again, and row by row that grows with the square
    // of the rows (minutes for a chat of thousands of messages).
    QVector<int> withChildren;
    for (int row = 0; row < rowCount(); ++row) {
        const QModelIndex top = index(row, 0);
        if (!nodeAt(top))
            QSortFilterProxyModel::setData(top, state, TK_UI::TreeCheckRole);
        else if (checkRowAndChildren(top, state))
            withChildren.append(row);
    }
    const int rows = rowCount();
    if (rows == 0)
        return;
    emit dataChanged(index(0, 0), index(rows - 1, 0), kCheckRoles);
    for (int row : qAsConst(withChildren)) {
        if (row < rows)
            emitChildrenChanged(index(row, 0));
    }
}
