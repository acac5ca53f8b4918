/*
 * Sits between a flat source model and its view; the column-0 indexes of that model carry
 * IBaseChunk pointers. It adds its own row filters, text sorting, row colours and check handling.
 * filterAcceptsRow applies the delete mode and the filter-id string before Qt's own filter. data
 * colours each row by its proxy row. Check changes reach the chunks through setData or
 * setAllItemCheck, and OnItemStateChange recounts the visible rows and reports one aggregate state
 * through itemCheckChange.
 */
#include "QTKBaseSortModel.h"

#include "IBaseChunk.h"
#include "TKCheckState.h"

#include <QBrush>

QTKBaseSortModel::QTKBaseSortModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

QVariant QTKBaseSortModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    if (role == Qt::BackgroundRole)
        return QBrush(rowBackground(row, true));
    if (role == Qt::ForegroundRole) {
        const IBaseChunk* chunk = chunkAt(index);
        return QBrush(rowText(row, chunk && chunk->isDeleted(), true));
    }
    return QSortFilterProxyModel::data(index, role);
}

bool QTKBaseSortModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only check writes to column 0 are handled here; every other write goes to the base class
    // unchanged.
    if (!index.isValid() || (role != Qt::UserRole && role != Qt::CheckStateRole) || index.column() != 0)
        return QSortFilterProxyModel::setData(index, value, role);
    IBaseChunk* chunk = chunkAt(index);
    // With no chunk, or with a chunk whose check is disabled, the call reports success while
    // changing nothing.
    if (!chunk || !chunk->getCheckEnable())
        return true;
    chunk->SetCheck(value.toInt());
    // Only this cell is announced here; itemCheckStateChanged does the recount of the aggregate.
    emit dataChanged(index, index);
    return true;
}

void QTKBaseSortModel::sort(int column, Qt::SortOrder order)
{
    QSortFilterProxyModel::sort(column, order);
    // The signal is emitted after the base class has sorted, so listeners see the new order.
    emit emitSort(column, order);
}

void QTKBaseSortModel::setFilterIdSet(const QString& ids)
{
    // An equal value returns early and skips the reset. Otherwise the reset around the change
    // makes attached views re-read every row under the new filter.
    if (ids == m_filterIdSet)
        return;
    beginResetModel();
    m_filterIdSet = ids;
    endResetModel();
}

QString QTKBaseSortModel::getFilterIdSet() const { return m_filterIdSet; }

void QTKBaseSortModel::setDeleteFilter(FilterDeleteMode mode)
{
    if (mode == m_deleteFilter)
        return;
    beginResetModel();
    m_deleteFilter = mode;
    endResetModel();
}

QTKBaseSortModel::FilterDeleteMode QTKBaseSortModel::deleteFilter() const { return m_deleteFilter; }

void QTKBaseSortModel::setFilterRegExp(const QRegExp& expression)
{
    QSortFilterProxyModel::setFilterRegExp(expression);
    // Refiltering changes which rows are visible, so the aggregate check state is reported again;
    // the same holds for the fixed-string filter.
    OnItemStateChange();
}

void QTKBaseSortModel::setCustomFilterFixedString(const QString& text)
{
    QSortFilterProxyModel::setFilterFixedString(text);
    OnItemStateChange();
}

void QTKBaseSortModel::refreshIndex(const QModelIndex& index)
{
    if (index.isValid())
        emit dataChanged(index, index);
}

void QTKBaseSortModel::refreshCheckState() { OnItemStateChange(); }

int QTKBaseSortModel::getItemChangeState() const
{
    const int rows = rowCount();
    // With no visible rows the result is Unchecked. Otherwise aggregateCheckState gets the count
    // of rows that are not Unchecked together with the row count.
    return rows == 0 ? TK_UI::Unchecked : TK_UI::aggregateCheckState(checkedVisibleRows(), rows);
}

void QTKBaseSortModel::itemCheckStateChanged(const QModelIndex& index, int state)
{
    if (!index.isValid())
        return;
    setData(index, state, Qt::CheckStateRole);
    OnItemStateChange();
}

void QTKBaseSortModel::setAllItemCheck(int state)
{
    // The rows first, then one change for them all: a change a row has the view
    // repaint row by row, which takes seconds over half a million photos.
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        IBaseChunk* chunk = chunkAt(index(row, 0));
        // Only visible rows are touched. Rows without a chunk, or with their check disabled, keep
        // their state.
        if (chunk && chunk->getCheckEnable())
            chunk->SetCheck(state);
    }
    rowsCheckChanged();
}

void QTKBaseSortModel::rowsCheckChanged()
{
    const int rows = rowCount();
    // One range covers column 0 of all rows; an empty model emits nothing.
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0));
}

void QTKBaseSortModel::setAllItemCheck(bool checked)
{
    setAllItemCheck(static_cast<int>(checked ? TK_UI::Checked : TK_UI::Unchecked));
}

void QTKBaseSortModel::OnItemStateChange()
{
    if (rowCount() == 0)
        return;
    emit itemCheckChange(getItemChangeState());
}

bool QTKBaseSortModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // With neither extra filter set, the chunk is not looked up at all.
    if (m_deleteFilter == NoDeleteFilter && m_filterIdSet.isEmpty())
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    const QModelIndex first = sourceModel()->index(sourceRow, 0, sourceParent);
    // The source's column-0 internal pointer is taken as the row's chunk. A row without one gets
    // only Qt's filter.
    const auto* chunk = first.isValid() ? static_cast<const IBaseChunk*>(first.internalPointer()) : nullptr;
    if (!chunk)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    if ((m_deleteFilter == HideDeleted && chunk->isDeleted()) || (m_deleteFilter == OnlyDeleted && !chunk->isDeleted()))
        return false;
    const QString filterId = QString::fromStdString(chunk->GetFilterId());
    // contains is a substring test over the whole string. With ids "12,34", a row whose id is "3"
    // is hidden too. An empty id never hides a row.
    if (!filterId.isEmpty() && !m_filterIdSet.isEmpty() && m_filterIdSet.contains(filterId, Qt::CaseSensitive))
        return false;
    // A row that the extra filters keep still has to pass Qt's own filter.
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

bool QTKBaseSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (!left.isValid() || !right.isValid())
        return false;
    return left.data(sortRole()).toString() < right.data(sortRole()).toString();
}

IBaseChunk* QTKBaseSortModel::chunkAt(const QModelIndex& proxyIndex) const
{
    const QModelIndex source = mapToSource(proxyIndex);
    return source.isValid() ? static_cast<IBaseChunk*>(source.internalPointer()) : nullptr;
}

int QTKBaseSortModel::checkedVisibleRows() const
{
    int checked = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const IBaseChunk* chunk = chunkAt(index(row, 0));
        // Partly checked rows count as checked, since only Unchecked is left out.
        if (chunk && chunk->GetCheck() != TK_UI::Unchecked)
            ++checked;
    }
    return checked;
}
