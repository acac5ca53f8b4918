#pragma once

#include <QStandardItemModel>

// An item model for the drop-down lists whose rows always read black on white,
// whatever colours the items themselves carry.
class QTKComboBoxModel : public QStandardItemModel
{
    Q_OBJECT

public:
    using QStandardItemModel::QStandardItemModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
