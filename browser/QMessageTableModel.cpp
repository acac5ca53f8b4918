/*
 * Answers the chat list's cells from the tree node behind an index: column 2 shows the node's item
 * name through QMessageSearchText::fromUtf8, no check state is given, and every other request
 * falls to the base model.
 */
#include "QMessageTableModel.h"

#include "QBrowserDefine.h"
#include "QMessageSearchText.h"
#include "QTreeNode.h"

namespace {
constexpr int kModelTextColumn = 2;
}

QMessageTableModel::QMessageTableModel(QObject* parent)
    : QBaseDetailsModel(parent)
{
}

QVariant QMessageTableModel::data(const QModelIndex& index, int role) const
{
    const auto* node = dynamic_cast<const QTreeNode*>(chunkOf(index));
    // An index with no tree node behind it is answered by the base alone.
    if (!node)
        return QBaseDetailsModel::data(index, role);
    if (role == Wat_Browser::kRoleCheckState)
        return QVariant();
    if (role == Qt::DisplayRole && index.column() == kModelTextColumn)
        return QMessageSearchText::fromUtf8(node->getItemName());
    return QBaseDetailsModel::data(index, role);
}
