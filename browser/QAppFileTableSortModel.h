#pragma once

#include "QTKBaseSortModel.h"

// The proxy of the file tables: the size column orders by bytes, not by its text.
class QAppFileTableSortModel : public QTKBaseSortModel
{
    Q_OBJECT

public:
    using QTKBaseSortModel::QTKBaseSortModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
