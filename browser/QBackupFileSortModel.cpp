#include "QBackupFileSortModel.h"

#include "QBackupChunk.h"
#include "QFileModel.h"

#include <tuple>

namespace {

// The order of the list as it opens, and of rows a column holds equal: the
// backup's date, then its folder. Neither the order a scan found the backups
// in nor the time they were listed shows through.
bool listedBefore(const QBackupChunk& left, const QBackupChunk& right)
{
    return std::make_tuple(left.getDateTimeValue(), left.getBackupPath())
        < std::make_tuple(right.getDateTimeValue(), right.getBackupPath());
}

} // namespace

QVariant QBackupFileSortModel::data(const QModelIndex& index, int role) const
{
    // A damaged backup's state keeps the model's warning colour over the row's.
    if (role == Qt::ForegroundRole && index.column() == QFileModel::ColumnSize) {
        const auto* record = static_cast<const QBackupChunk*>(chunkAt(index));
        if (record && record->getIsDamaged())
            return QSortFilterProxyModel::data(index, role);
    }
    return QTKBaseSortModel::data(index, role);
}

bool QBackupFileSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* leftRecord = static_cast<const QBackupChunk*>(left.internalPointer());
    const auto* rightRecord = static_cast<const QBackupChunk*>(right.internalPointer());
    if (!leftRecord || !rightRecord)
        return QTKBaseSortModel::lessThan(left, right);
    switch (left.column()) {
    case QFileModel::ColumnIcon:
    case QFileModel::ColumnDate:
        return listedBefore(*leftRecord, *rightRecord);
    // Text order would put "9.00 MB" after "10.00 GB".
    case QFileModel::ColumnSize:
        if (leftRecord->getSizeValue() != rightRecord->getSizeValue())
            return leftRecord->getSizeValue() < rightRecord->getSizeValue();
        return listedBefore(*leftRecord, *rightRecord);
    default:
        if (QTKBaseSortModel::lessThan(left, right))
            return true;
        return !QTKBaseSortModel::lessThan(right, left) && listedBefore(*leftRecord, *rightRecord);
    }
}
