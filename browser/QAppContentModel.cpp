/*
 * Gives a content table's cell text from a QScanContentNode chunk, by column; any other chunk gets
 * an empty QVariant.
 */
#include "QAppContentModel.h"

#include "QScanContentNode.h"

QVariant QAppContentModel::cellText(IBaseChunk* chunk, int column) const
{
    auto* content = dynamic_cast<QScanContentNode*>(chunk);
    if (!content)
        return QVariant();
    switch (column) {
    case ColumnName:
        return QString::fromStdString(content->getItemName());
    case ColumnAccount:
        return QString::fromStdString(content->getAccount());
    // The check and icon columns carry no text here.
    default:
        return QVariant();
    }
}
