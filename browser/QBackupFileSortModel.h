#pragma once

#include "QTKBaseSortModel.h"

// The backup list's sort proxy: the icon and date columns order by the
// backup's date, then its folder; the size column by its value, the rest as
// text, equal rows by date and folder.
class QBackupFileSortModel : public QTKBaseSortModel
{
    Q_OBJECT

public:
    using QTKBaseSortModel::QTKBaseSortModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
