#pragma once

#include "QBaseDetailsModel.h"

// The model of a checkable table of nodes: the delegate draws the check box
// from the node, and a subclass names the display text of its own columns.
class QNodeTableModel : public QBaseDetailsModel
{
    Q_OBJECT

public:
    using QBaseDetailsModel::QBaseDetailsModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    // Invalid for a chunk of another kind or a column the subclass leaves to the base.
    virtual QVariant cellText(IBaseChunk* chunk, int column) const = 0;
};
