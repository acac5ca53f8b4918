#pragma once

#include "QBaseDetailsModel.h"

// The preview's category list: three columns (check box, icon, title with
// count) that the row delegate draws itself, so the model gives no text.
class QRecoveryTypeModel : public QBaseDetailsModel
{
    Q_OBJECT

public:
    explicit QRecoveryTypeModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};
