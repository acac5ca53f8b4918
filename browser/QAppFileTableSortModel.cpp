/*
 * Sorts file lists with rows read through ChunkPointerRole; the size column compares byte counts,
 * and every other column, or a row without a QBaseIOSFileNode, uses the base comparison.
 */
#include "QAppFileTableSortModel.h"

#include "QBaseIOSFileNode.h"
#include "TKViewRoles.h"

namespace {
// Null when the row carries no chunk or its chunk is not a QBaseIOSFileNode.
const QBaseIOSFileNode* fileAt(const QModelIndex& index)
{
    return dynamic_cast<const QBaseIOSFileNode*>(
        static_cast<IBaseChunk*>(index.data(TK_UI::ChunkPointerRole).value<void*>()));
}
} // namespace

QAppFileTableSortModel::QAppFileTableSortModel(QObject* parent, int sizeColumn)
    : QTKBaseSortModel(parent)
    , m_sizeColumn(sizeColumn)
{
}

bool QAppFileTableSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QBaseIOSFileNode* leftFile = fileAt(left);
    const QBaseIOSFileNode* rightFile = fileAt(right);
    // Text order would put "9.00 KB" after "10.00 MB".
    if (left.column() == m_sizeColumn && leftFile && rightFile)
        return leftFile->getFileSize() < rightFile->getFileSize();
    return QTKBaseSortModel::lessThan(left, right);
}
