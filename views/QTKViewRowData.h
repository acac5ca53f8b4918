#pragma once

class IBaseChunk;
class QModelIndex;
class QTreeNode;

// What the delegates read of a row through the shared item roles.
class QTKViewRowData
{
public:
    QTKViewRowData() = delete;

    // The row's record from its pointer role; null when the value is no pointer.
    static IBaseChunk* chunk(const QModelIndex& index);
    // The same as a tree node; null for a record that is no node.
    static QTreeNode* node(const QModelIndex& index);
    // The column-enable flag of the row's cell.
    static bool columnEnabled(const QModelIndex& index);
    static bool isDeleted(const QModelIndex& index);
};
