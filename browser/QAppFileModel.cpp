/*
 * Gives a file table's cell text from a QAppFileNode chunk, by column; other chunks, and the check
 * and icon columns, get an empty QVariant.
 */
#include "QAppFileModel.h"

#include "QAppFileNode.h"
#include "QFileUtil.h"

QVariant QAppFileModel::cellText(IBaseChunk* chunk, int column) const
{
    auto* file = dynamic_cast<QAppFileNode*>(chunk);
    if (!file)
        return QVariant();
    switch (column) {
    case ColumnName:
        return QString::fromStdString(file->getItemName());
    case ColumnType:
        // The type is lowered so that one kind shows alike whatever its case.
        return QString::fromStdString(file->getFileType()).toLower();
    case ColumnSize:
        return QFileUtil::size2String(static_cast<unsigned long long>(file->getFileSize()));
    default:
        return QVariant();
    }
}
