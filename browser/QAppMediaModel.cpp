/*
 * Fills a two-column media grid from QBaseIOSFileNode chunks: the name and the byte count as text,
 * an image path as decoration, a mark image path and a fixed item size; other chunks and roles go
 * to QTkDynamicModel.
 */
#include "QAppMediaModel.h"

#include "QBaseIOSFileNode.h"
#include "TKViewRoles.h"

int QAppMediaModel::columnCount(const QModelIndex&) const { return 2; }

QVariant QAppMediaModel::data(const QModelIndex& index, int role) const
{
    auto* file = dynamic_cast<QBaseIOSFileNode*>(chunkOf(index));
    if (!file)
        return QTkDynamicModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == ColumnName)
            return QString::fromStdString(file->getItemName());
        if (index.column() == ColumnSize)
            return QString::number(file->getFileSize());
        return QTkDynamicModel::data(index, role);
    case Qt::DecorationRole: {
        // The node's own image path comes first; when it is empty, its thumbnail path is used.
        const std::string image = file->GetImage();
        return QString::fromStdString(image.empty() ? file->getThumbnailImage() : image);
    }
    // An empty value here shows no check box on media items.
    case Qt::CheckStateRole:
        return QVariant();
    case Qt::SizeHintRole:
        return itemSize();
    case TK_UI::MarkImageRole:
        return QString::fromStdString(file->getItemMakeImage());
    default:
        return QTkDynamicModel::data(index, role);
    }
}
