/*
 * A tree item model over a QTreeNode root that it does not own. The root itself gets no index, and
 * its children are the top-level rows. Only column 0 produces indexes, and each carries its node
 * as the internal pointer. A check edit in setData spreads down to every descendant unless it is
 * partial, recomputes the direct parent from its children, and emits itemCheckChange with the
 * state of the root's children. dataForIndex finds a node from an index of this model, of a proxy
 * chain over it, or of any model that answers ChunkPointerRole.
 */
#include "QBaseTreeViewModel.h"

#include "QTreeNode.h"
#include "TKCheckState.h"
#include "TKViewRoles.h"

#include <QAbstractProxyModel>

#include <algorithm>

QBaseTreeViewModel::QBaseTreeViewModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

QBaseTreeViewModel::~QBaseTreeViewModel() = default;

QModelIndex QBaseTreeViewModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks the row and column against rowCount and columnCount. Beyond that, only
    // column 0 gets an index, even when the header has more titles.
    if (column != 0 || !hasIndex(row, column, parent))
        return QModelIndex();
    QTreeNode* owner = parent.isValid() ? nodeOf(parent) : m_root;
    QTreeNode* child = owner ? owner->getChildren(static_cast<unsigned int>(row)) : nullptr;
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex QBaseTreeViewModel::parent(const QModelIndex& child) const
{
    QTreeNode* node = child.isValid() ? static_cast<QTreeNode*>(child.internalPointer()) : nullptr;
    QTreeNode* up = node ? node->getParent() : nullptr;
    // Top-level nodes, whose parent is the root, and nodes with no parent both report the invalid
    // index.
    if (!up || up == m_root)
        return QModelIndex();
    return indexForNode(up);
}

int QBaseTreeViewModel::rowCount(const QModelIndex& parent) const
{
    if (!m_root)
        return 0;
    if (!parent.isValid())
        return m_root->getChildrenCount();
    const QTreeNode* node = nodeOf(parent);
    return node ? node->getChildrenCount() : 0;
}

int QBaseTreeViewModel::columnCount(const QModelIndex&) const { return m_columnCount; }

QVariant QBaseTreeViewModel::data(const QModelIndex& index, int role) const
{
    const QTreeNode* node = index.isValid() ? static_cast<const QTreeNode*>(index.internalPointer()) : nullptr;
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(node->getItemName());
    case TK_UI::ColumnEnableRole:
        return node->getColumnEnable(index.column());
    case Qt::CheckStateRole:
        // While checking is disabled, views get no check state and so draw no check box.
        return m_checkEnable ? QVariant(node->GetCheck()) : QVariant();
    case TK_UI::TreeExpandedRole:
        return node->getExpanded();
    case TK_UI::ChunkPointerRole:
        return QVariant::fromValue(static_cast<void*>(const_cast<QTreeNode*>(node)));
    case TK_UI::DeletedRole:
        return node->isDeleted();
    default:
        return QVariant();
    }
}

bool QBaseTreeViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || (role != TK_UI::TreeCheckRole && role != Qt::CheckStateRole))
        return QAbstractItemModel::setData(index, value, role);
    QTreeNode* node = dataForIndex(index);
    if (!node)
        return QAbstractItemModel::setData(index, value, role);
    const int state = value.toInt();
    node->SetCheck(state);
    // A partial check changes only this node. A full check or uncheck sets every descendant and
    // tells the views about the whole subtree.
    if (state != TK_UI::PartlyChecked && node->getChildrenCount() > 0) {
        node->setCheckAllItem(state != TK_UI::Unchecked);
        announceSubtree(index);
    }
    QTreeNode* up = node->getParent();
    // Only the direct parent is recomputed here. The root has no index and is not updated.
    if (up && up != m_root) {
        up->SetCheck(up->getCheckStateForChild());
        const QModelIndex upIndex = indexForNode(up);
        emit dataChanged(upIndex, upIndex);
    }
    OnItemStateChange();
    return true;
}

QVariant QBaseTreeViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_headerTitles.headerData(section, orientation, role);
}

Qt::ItemFlags QBaseTreeViewModel::flags(const QModelIndex& index) const
{
    // The root takes no flags, as item views and proxies expect of a tree.
    if (!index.isValid())
        return Qt::NoItemFlags;
    const QTreeNode* node = static_cast<const QTreeNode*>(index.internalPointer());
    if (!node || !node->getEnable())
        return Qt::NoItemFlags;
    if (m_checkEnable)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return QAbstractItemModel::flags(index);
}

void QBaseTreeViewModel::refreshData(int row, int column, const QModelIndex& parent)
{
    const QModelIndex cell = index(row, column, parent);
    if (cell.isValid())
        emit dataChanged(cell, cell);
}

void QBaseTreeViewModel::setAllItemCheck(int state)
{
    // Every node below the root is set, but no signal is emitted, so views only see the change
    // after a refresh or reset.
    if (m_root)
        m_root->setCheckAllItem(state != TK_UI::Unchecked);
}

void QBaseTreeViewModel::OnItemStateChange()
{
    if (m_root)
        emit itemCheckChange(m_root->getCheckStateForChild());
}

void QBaseTreeViewModel::setDatas(QTreeNode* root)
{
    beginResetModel();
    m_root = root;
    endResetModel();
}

QTreeNode* QBaseTreeViewModel::rootNode() const { return m_root; }

void QBaseTreeViewModel::refresh()
{
    beginResetModel();
    endResetModel();
}

void QBaseTreeViewModel::setHeaderList(const QStringList& titles)
{
    m_headerTitles.set(titles);
    // A tree always has at least one column, even with an empty title list.
    m_columnCount = std::max(1, titles.size());
}

void QBaseTreeViewModel::setCheckEnable(bool enable) { m_checkEnable = enable; }
bool QBaseTreeViewModel::checkEnable() const { return m_checkEnable; }

int QBaseTreeViewModel::indexOf(QTreeNode* node) const { return m_root ? m_root->indexOf(node) : -1; }

QTreeNode* QBaseTreeViewModel::dataForIndex(const QModelIndex& index)
{
    if (!index.isValid() || !index.model())
        return nullptr;
    // This model's index holds its node, and a proxy's maps to one: a long
    // chat's filter and layout ask for every row's node, each time without a
    // QVariant made on the way through the proxy.
    if (qobject_cast<const QBaseTreeViewModel*>(index.model()))
        return static_cast<QTreeNode*>(index.internalPointer());
    // Through a proxy the index is mapped to the source and resolved again, so chains of proxies
    // are followed down to this model.
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model()))
        return dataForIndex(proxy->mapToSource(index));
    // Any other model has to supply the node itself through ChunkPointerRole. A missing value
    // gives null.
    return static_cast<QTreeNode*>(index.data(TK_UI::ChunkPointerRole).value<void*>());
}

void QBaseTreeViewModel::IndexStateChanged(const QModelIndex& index, int state)
{
    if (index.isValid())
        setData(index, state, TK_UI::TreeCheckRole);
}

void QBaseTreeViewModel::OnStateChanged(int state)
{
    // Each top-level row goes through setData, so a full check or uncheck spreads down every
    // subtree and emits itemCheckChange once per row.
    for (int row = 0; row < rowCount(); ++row)
        setData(index(row, 0), state, TK_UI::TreeCheckRole);
}

void QBaseTreeViewModel::updateAllChildState()
{
    for (int row = 0; row < rowCount(); ++row) {
        // Writing the first child's own state back to it makes setData recompute that child's
        // parent. The child's subtree is also set again unless the child is partly checked. For
        // example, a top-level node whose children are one checked and one unchecked ends up
        // partly checked.
        const QModelIndex firstChild = index(0, 0, index(row, 0));
        if (firstChild.isValid())
            setData(firstChild, data(firstChild, Qt::CheckStateRole), TK_UI::TreeCheckRole);
    }
}

QTreeNode* QBaseTreeViewModel::nodeOf(const QModelIndex& index) const
{
    // An index of this model holds its node; one of a proxy is asked for it.
    if (index.model() == this)
        return static_cast<QTreeNode*>(index.internalPointer());
    return dataForIndex(index);
}

QModelIndex QBaseTreeViewModel::indexForNode(QTreeNode* node) const
{
    QTreeNode* up = node->getParent();
    // A node with no parent is looked for among the root's children. A node that is not found gets
    // an invalid index.
    QTreeNode* siblings = up ? up : m_root;
    const int row = siblings ? siblings->indexOf(node) : -1;
    return row < 0 ? QModelIndex() : createIndex(row, 0, node);
}

// Emits one dataChanged for each parent's range of children, then goes down into every child that
// has children of its own.
void QBaseTreeViewModel::announceSubtree(const QModelIndex& parent)
{
    const int rows = rowCount(parent);
    if (rows == 0)
        return;
    emit dataChanged(index(0, 0, parent), index(rows - 1, 0, parent));
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = index(row, 0, parent);
        if (rowCount(child) > 0)
            announceSubtree(child);
    }
}
