/*
 * Supplies the backup list's cells from the record that chunkOf gives for a row. Rows without a
 * record, the icon and actions columns, and unhandled roles fall through to QBaseDetailsModel.
 * displayText picks each column's text. A damaged backup shows "Damaged" in the size column, drawn
 * in the warning colour and flagged through WarningTextRole.
 */
#include "QFileModel.h"

#include "QBackupChunk.h"
#include "QFileUtil.h"
#include "TKViewRoles.h"

#include <QBrush>
#include <QFont>

#include <algorithm>

namespace {

constexpr int kFontPixels = 14;
// The colour of the pages' warnings beside their text.
const QColor kDamagedColor(255, 82, 9);

QString displayText(const QBackupChunk& record, int column)
{
    switch (column) {
    case QFileModel::ColumnName:
        return QString::fromStdString(record.getName());
    case QFileModel::ColumnModel:
        return QString::fromStdString(record.getModel());
    case QFileModel::ColumnVersion:
        return QString::fromStdString(record.getIOSVersion());
    case QFileModel::ColumnDate:
        return QString::fromStdString(record.getDateTime());
    // A damaged backup's state in place of its size: two rows of one phone and
    // date are told apart at a glance.
    case QFileModel::ColumnSize:
        // A negative size is clamped to 0 before the cast to unsigned, so size2String never gets a
        // wrapped-around value: -1 shows as the size of 0.
        return record.getIsDamaged()
            ? QFileModel::tr("Damaged")
            : QFileUtil::size2String(static_cast<unsigned long long>(std::max(0LL, record.getSizeValue())));
    default:
        // Includes the icon and actions columns, which data hands to the base before this is
        // reached.
        return QString();
    }
}

} // namespace

QVariant QFileModel::data(const QModelIndex& index, int role) const
{
    // The row's chunk is taken as a QBackupChunk without a type check; a null result means the
    // index has no record.
    const auto* record = static_cast<const QBackupChunk*>(chunkOf(index));
    if (!record)
        return QBaseDetailsModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        // These two columns are drawn from the base model's data.
        if (index.column() == ColumnIcon || index.column() == ColumnActions)
            return QBaseDetailsModel::data(index, role);
        return displayText(*record, index.column());
    case Qt::FontRole: {
        QFont font(QStringLiteral("helvetica neue"));
        font.setPixelSize(kFontPixels);
        return font;
    }
    case Qt::ForegroundRole:
        if (index.column() == ColumnSize && record->getIsDamaged())
            return QBrush(kDamagedColor);
        // Every other cell takes the base model's row text colour for this row.
        return QBrush(rowText(index.row(), false, false));
    case TK_UI::WarningTextRole:
        return index.column() == ColumnSize && record->getIsDamaged();
    case Qt::CheckStateRole:
        // Always empty, so no row shows a check box.
        return QVariant();
    case Qt::SizeHintRole:
        return itemSize();
    case Qt::UserRole:
        // UserRole carries the record's GetImage text as a QString.
        return QString::fromStdString(record->GetImage());
    default:
        return QBaseDetailsModel::data(index, role);
    }
}

Qt::ItemFlags QFileModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index);
    // The same flags for every cell, whatever the index.
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}
