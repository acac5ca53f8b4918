/*
 * Exposes a vector of rows held by the base model a block at a time. setDatas and resetCount set
 * the loaded count to zero, and each fetchMore inserts up to kFetchBlock more rows until the count
 * reaches the vector's size.
 */
#include "QTkDynamicModel.h"

#include <algorithm>

QTkDynamicModel::QTkDynamicModel(QObject* parent)
    : QBaseDetailsModel(parent)
{
}

void QTkDynamicModel::setDatas(std::vector<IBaseChunk*>* rows)
{
    beginResetModel();
    // Zeroed inside the reset so the view sees no rows until it fetches.
    m_loadedRows = 0;
    replaceRows(rows);
    endResetModel();
}

int QTkDynamicModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_loadedRows; }

bool QTkDynamicModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && rows() && rows()->size() > static_cast<size_t>(m_loadedRows);
}

void QTkDynamicModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // Example: with 250 rows and 200 loaded, it adds 50 and inserts rows 200 to 249.
    const int added = static_cast<int>(std::min<size_t>(rows()->size() - static_cast<size_t>(m_loadedRows), kFetchBlock));
    beginInsertRows(QModelIndex(), m_loadedRows, m_loadedRows + added - 1);
    m_loadedRows += added;
    endInsertRows();
    emit numberPopulated(added);
}

void QTkDynamicModel::resetCount()
{
    beginResetModel();
    m_loadedRows = 0;
    endResetModel();
}

void QTkDynamicModel::loadAllData()
{
    // Fetches block by block, so each block emits its own insert and numberPopulated.
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}
