/*
 * A flat item model over a vector of IBaseChunk pointers that the model does not own. Each index
 * carries its row's chunk as its internal pointer, so data, setData and flags read the chunk
 * directly, without looking it up again. The row count is the vector's size less
 * m_unannouncedRows, which lets insertRefeshLastRows announce rows the caller has already
 * appended. Check edits go through setData on the check column, and refreshCheckState then emits
 * the state of all rows together.
 */
#include "QBaseDetailsModel.h"

#include "IBaseChunk.h"
#include "TKCheckState.h"
#include "TKViewRoles.h"

#include <QBrush>

QBaseDetailsModel::QBaseDetailsModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

QBaseDetailsModel::~QBaseDetailsModel() = default;

QModelIndex QBaseDetailsModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only the row is range-checked, against the rows the views know of. A valid parent gives no
    // index, because the model has no children.
    if (parent.isValid() || !m_rows || row < 0 || static_cast<size_t>(row) >= knownRows())
        return QModelIndex();
    return createIndex(row, column, (*m_rows)[static_cast<size_t>(row)]);
}

QModelIndex QBaseDetailsModel::parent(const QModelIndex&) const { return QModelIndex(); }

int QBaseDetailsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_rows)
        return 0;
    return static_cast<int>(knownRows());
}

int QBaseDetailsModel::columnCount(const QModelIndex&) const { return m_headerTitles.count(); }

QVariant QBaseDetailsModel::data(const QModelIndex& index, int role) const
{
    IBaseChunk* chunk = chunkOf(index);
    if (!chunk)
        return QVariant();
    const int row = index.row();
    switch (role) {
    case TK_UI::ColumnEnableRole:
        return chunk->getColumnEnable(index.column());
    case Qt::FontRole:
        return textFont();
    case Qt::BackgroundRole:
        // The background depends only on the row, through the draw attribute's rowBackground, and
        // is always asked for without hover.
        return QBrush(rowBackground(row, false));
    case Qt::ForegroundRole:
        return QBrush(rowText(row, chunk->isDeleted(), false));
    case Qt::CheckStateRole:
        if (index.column() != m_checkColumn)
            return QVariant();
        // Any value other than Unchecked, a partial check included, is reported to views as
        // Checked.
        return static_cast<int>(chunk->GetCheck() != TK_UI::Unchecked ? TK_UI::Checked : TK_UI::Unchecked);
    case TK_UI::ChunkPointerRole:
        return QVariant::fromValue(static_cast<void*>(chunk));
    case TK_UI::DeletedRole:
        return chunk->isDeleted();
    default:
        return QVariant();
    }
}

bool QBaseDetailsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Any other role, any other column or a missing vector goes to the base class, which returns
    // false.
    if (!index.isValid() || (role != Qt::UserRole && role != Qt::CheckStateRole) || index.column() != m_checkColumn
        || !m_rows)
        return QAbstractItemModel::setData(index, value, role);
    IBaseChunk* chunk = chunkOf(index);
    // A chunk whose check is disabled is left as it is, but the call still returns true.
    if (chunk && chunk->getCheckEnable()) {
        chunk->SetCheck(value.toInt());
        emit dataChanged(index, index);
    }
    // Only CheckStateRole writes recount the checks. A UserRole write changes the chunk without
    // emitting itemCheckChange.
    if (role == Qt::CheckStateRole)
        refreshCheckState();
    return true;
}

QVariant QBaseDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_headerTitles.headerData(section, orientation, role);
}

Qt::ItemFlags QBaseDetailsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    if (index.column() == m_checkColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void QBaseDetailsModel::setDatas(std::vector<IBaseChunk*>* rows)
{
    beginResetModel();
    replaceRows(rows);
    endResetModel();
}

void QBaseDetailsModel::refreshData(int row, int column)
{
    const QModelIndex cell = index(row, column);
    if (cell.isValid())
        emit dataChanged(cell, cell);
}

void QBaseDetailsModel::insertRefeshLastRow()
{
    insertRefeshLastRows(1);
}

void QBaseDetailsModel::insertRefeshLastRows(int count)
{
    // The count must not be larger than the vector, so the start row end - count never goes below
    // 0.
    if (!m_rows || count <= 0 || static_cast<size_t>(count) > m_rows->size())
        return;
    const int end = static_cast<int>(m_rows->size());
    // Qt expects the old row count between beginInsertRows and endInsertRows. For example, with 10
    // rows grown to 13 and a count of 3, rowCount reports 10 while rows 10 to 12 are announced.
    // The counter is then set back to 0 so that the end reports 13.
    m_unannouncedRows = count;
    beginInsertRows(QModelIndex(), end - count, end - 1);
    m_unannouncedRows = 0;
    endInsertRows();
}

void QBaseDetailsModel::refeshRow(int row)
{
    const QModelIndex first = index(row, 0);
    // With no columns, index(row, -1) would be asked for, so the row is refreshed only if there is
    // at least one column.
    if (first.isValid() && columnCount() > 0)
        emit dataChanged(first, index(row, columnCount() - 1));
}

void QBaseDetailsModel::refresh()
{
    // An empty reset makes views read the same vector again, for when the caller has changed its
    // contents.
    beginResetModel();
    endResetModel();
}

void QBaseDetailsModel::setCheckInColumn(int column) { m_checkColumn = column; }
int QBaseDetailsModel::checkInColum() const { return m_checkColumn; }
void QBaseDetailsModel::setHeaderList(const QStringList& titles) { m_headerTitles.set(titles); }

void QBaseDetailsModel::refreshColumn(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

void QBaseDetailsModel::refreshCheckState()
{
    if (!m_rows)
        return;
    int checked = 0;
    // Null entries are skipped, and partly checked chunks are counted as checked, but the total
    // passed on is the full size of the vector.
    for (const IBaseChunk* chunk : *m_rows) {
        if (chunk && chunk->GetCheck() != TK_UI::Unchecked)
            ++checked;
    }
    emit itemCheckChange(TK_UI::aggregateCheckState(checked, static_cast<int>(m_rows->size())));
}

void QBaseDetailsModel::OnItemStateChange() { refreshCheckState(); }

void QBaseDetailsModel::OnStateChanged(int state)
{
    // Each row goes through setData, so a pass over n rows emits dataChanged n times and
    // itemCheckChange n times.
    for (int row = 0; row < rowCount(); ++row)
        setData(index(row, m_checkColumn), state, Qt::CheckStateRole);
}

void QBaseDetailsModel::OnStateChanged(bool checked)
{
    OnStateChanged(static_cast<int>(checked ? TK_UI::Checked : TK_UI::Unchecked));
}

std::vector<IBaseChunk*>* QBaseDetailsModel::rows() const { return m_rows; }
void QBaseDetailsModel::replaceRows(std::vector<IBaseChunk*>* rows) { m_rows = rows; }

size_t QBaseDetailsModel::knownRows() const
{
    // The subtraction is nonzero only inside insertRefeshLastRows, where the count has already
    // been checked to be no larger than the size.
    return m_rows ? m_rows->size() - static_cast<size_t>(m_unannouncedRows) : 0;
}

IBaseChunk* QBaseDetailsModel::chunkOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<IBaseChunk*>(index.internalPointer()) : nullptr;
}
