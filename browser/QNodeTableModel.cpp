/*
 * Display text comes from the subclass's cellText for rows with a chunk, and the check state is
 * left empty. Any other role, a row without a chunk and an invalid cellText all go to the base
 * model.
 */
#include "QNodeTableModel.h"

QVariant QNodeTableModel::data(const QModelIndex& index, int role) const
{
    IBaseChunk* chunk = chunkOf(index);
    if (!chunk || (role != Qt::DisplayRole && role != Qt::CheckStateRole))
        return QBaseDetailsModel::data(index, role);
    if (role == Qt::CheckStateRole)
        return QVariant();
    const QVariant text = cellText(chunk, index.column());
    return text.isValid() ? text : QBaseDetailsModel::data(index, role);
}
