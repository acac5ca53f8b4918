#pragma once

#include "QTKBaseSortModel.h"

// The backup list's sort proxy: the icon column orders by when a record was
// listed, the date and size columns by their values, the rest as text.
class QBackupFileSortModel : public QTKBaseSortModel
{
    Q_OBJECT

public:
    using QTKBaseSortModel::QTKBaseSortModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
