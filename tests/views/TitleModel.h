#pragma once

#include "IBaseChunk.h"
#include "QBaseDetailsModel.h"

#include <QString>

// A page model in the small: shows each chunk's title in every column.
template<class Base>
class TitleModel : public Base
{
public:
    using Base::Base;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (role == Qt::DisplayRole && index.isValid())
            return QString::fromStdString(static_cast<IBaseChunk*>(index.internalPointer())->GetTitle());
        return Base::data(index, role);
    }
};
