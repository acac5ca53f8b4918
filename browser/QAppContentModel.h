#pragma once

#include "QNodeTableModel.h"

// The rows of a content table page: name and account of each contact or link.
class QAppContentModel : public QNodeTableModel
{
    Q_OBJECT

public:
    enum Column {
        ColumnCheck = 0,
        ColumnIcon = 1,
        ColumnName = 2,
        ColumnAccount = 3,
    };

    using QNodeTableModel::QNodeTableModel;

protected:
    QVariant cellText(IBaseChunk* chunk, int column) const override;
};
