/*
 * Reads a row's record and flags through the shared item roles, so a delegate works the same on
 * any model or proxy that supplies them.
 */
#include "QTKViewRowData.h"

#include "QTreeNode.h"
#include "TKViewRoles.h"

#include <QModelIndex>
#include <QVariant>

IBaseChunk* QTKViewRowData::chunk(const QModelIndex& index)
{
    if (!index.isValid())
        return nullptr;
    // The pointer role may hold a void*, an IBaseChunk* or a QTreeNode*, each matched by its exact
    // type id; any other value gives null.
    const QVariant value = index.data(TK_UI::ChunkPointerRole);
    if (value.userType() == QMetaType::VoidStar)
        return static_cast<IBaseChunk*>(value.value<void*>());
    if (value.userType() == qMetaTypeId<IBaseChunk*>())
        return value.value<IBaseChunk*>();
    if (value.userType() == qMetaTypeId<QTreeNode*>())
        return value.value<QTreeNode*>();
    return nullptr;
}

QTreeNode* QTKViewRowData::node(const QModelIndex& index)
{
    return dynamic_cast<QTreeNode*>(chunk(index));
}

bool QTKViewRowData::columnEnabled(const QModelIndex& index)
{
    // A role the model does not answer gives an invalid QVariant, which reads as false.
    return index.data(TK_UI::ColumnEnableRole).toBool();
}

bool QTKViewRowData::isDeleted(const QModelIndex& index)
{
    return index.data(TK_UI::DeletedRole).toBool();
}
