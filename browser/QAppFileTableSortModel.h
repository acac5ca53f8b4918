#pragma once

#include "QTKBaseSortModel.h"

// The proxy of the file lists: the size column orders by bytes, not by its text.
class QAppFileTableSortModel : public QTKBaseSortModel
{
    Q_OBJECT

public:
    explicit QAppFileTableSortModel(QObject* parent = nullptr, int sizeColumn = 4);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const int m_sizeColumn;
};
