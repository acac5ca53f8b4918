/*
 * Forces black text on a white background for every valid row; other roles and invalid indexes use
 * the standard model.
 */
#include "QTKComboBoxModel.h"

#include <QBrush>

QVariant QTKComboBoxModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid()) {
        if (role == Qt::ForegroundRole)
            return QBrush(Qt::black);
        if (role == Qt::BackgroundRole)
            return QBrush(Qt::white);
    }
    return QStandardItemModel::data(index, role);
}
