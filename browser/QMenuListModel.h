#pragma once

#include "QBaseDetailsModel.h"

// The one-column model of a drop-down menu's entries: each entry's title as
// text, its image path as decoration, the menu's item size as size hint.
class QMenuListModel : public QBaseDetailsModel
{
    Q_OBJECT

public:
    explicit QMenuListModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
