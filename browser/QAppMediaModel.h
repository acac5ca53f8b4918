#pragma once

#include "QTkDynamicModel.h"

// The cells of a thumbnail page: name and size of each file node, its picture
// (made by the refresh worker, or a default one) and its mask picture.
class QAppMediaModel : public QTkDynamicModel
{
    Q_OBJECT

public:
    enum Column {
        ColumnName = 0,
        ColumnSize = 1,
    };

    using QTkDynamicModel::QTkDynamicModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
};
