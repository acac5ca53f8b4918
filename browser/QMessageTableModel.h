#pragma once

#include "QBaseDetailsModel.h"

// The rows of the message viewer's chat list: one chat node a row, in three
// columns (check box, head image, texts). It never answers a check state; the
// delegate reads it from the chat node.
class QMessageTableModel : public QBaseDetailsModel
{
    Q_OBJECT

public:
    explicit QMessageTableModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
