/*
 * Serves each menu chunk's title, image path, mark image and the model's item size by role. It
 * returns an empty value for the check state. Rows without a chunk and all other roles go to the
 * base model.
 */
#include "QMenuListModel.h"

#include "IBaseChunk.h"
#include "TKViewRoles.h"

QMenuListModel::QMenuListModel(QObject* parent)
    : QBaseDetailsModel(parent)
{
    // A single column with an empty header.
    setHeaderList({QString()});
}

QVariant QMenuListModel::data(const QModelIndex& index, int role) const
{
    IBaseChunk* entry = chunkOf(index);
    if (!entry)
        return QBaseDetailsModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(entry->GetTitle());
    case Qt::DecorationRole:
        return QString::fromStdString(entry->GetImage());
    case Qt::CheckStateRole:
        return QVariant();
    case Qt::SizeHintRole:
        return itemSize();
    case TK_UI::MarkImageRole:
        return QString::fromStdString(entry->getItemMakeImage());
    default:
        return QBaseDetailsModel::data(index, role);
    }
}
