#pragma once

#include "QNodeTableModel.h"

// The rows of a file table page: name, lower-case type and size of each file node.
class QAppFileModel : public QNodeTableModel
{
    Q_OBJECT

public:
    enum Column {
        ColumnCheck = 0,
        ColumnIcon = 1,
        ColumnName = 2,
        ColumnType = 3,
        ColumnSize = 4,
    };

    using QNodeTableModel::QNodeTableModel;

protected:
    QVariant cellText(IBaseChunk* chunk, int column) const override;
};
