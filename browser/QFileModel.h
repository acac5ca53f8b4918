#pragma once

#include "QBaseDetailsModel.h"

// The backup list's model: one backup record per row, its texts in six
// columns. The rows are the page's borrowed record vector.
class QFileModel : public QBaseDetailsModel
{
    Q_OBJECT

public:
    enum Column {
        ColumnIcon = 0,
        ColumnName = 1,
        ColumnModel = 2,
        ColumnVersion = 3,
        ColumnDate = 4,
        ColumnSize = 5,
        ColumnActions = 6,
        ColumnCount = 7,
    };

    using QBaseDetailsModel::QBaseDetailsModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Every cell is editable; only the name column has an editor.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};
