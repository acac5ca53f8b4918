#include "QBackupFileSortModel.h"

#include "QBackupChunk.h"
#include "QFileModel.h"

bool QBackupFileSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* leftRecord = static_cast<const QBackupChunk*>(left.internalPointer());
    const auto* rightRecord = static_cast<const QBackupChunk*>(right.internalPointer());
    if (!leftRecord || !rightRecord)
        return QTKBaseSortModel::lessThan(left, right);
    switch (left.column()) {
    case QFileModel::ColumnIcon:
        return leftRecord->getInsertTime() < rightRecord->getInsertTime();
    case QFileModel::ColumnDate:
        return leftRecord->getDateTimeValue() < rightRecord->getDateTimeValue();
    // Text order would put "9.00 MB" after "10.00 GB".
    case QFileModel::ColumnSize:
        return leftRecord->getSizeValue() < rightRecord->getSizeValue();
    default:
        return QTKBaseSortModel::lessThan(left, right);
    }
}
