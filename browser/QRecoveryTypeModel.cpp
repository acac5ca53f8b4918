/*
 * Gives the category list three untitled columns and no display text or check state, leaving both
 * to its delegate. It supplies only a 13 pixel font and a white background, and passes every other
 * role to the base model.
 */
#include "QRecoveryTypeModel.h"

#include <QColor>
#include <QFont>

QRecoveryTypeModel::QRecoveryTypeModel(QObject* parent)
    : QBaseDetailsModel(parent)
{
    setHeaderList({QString(), QString(), QString()});
}

QVariant QRecoveryTypeModel::data(const QModelIndex& index, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::CheckStateRole:
        return QVariant();
    case Qt::FontRole: {
        QFont font(QStringLiteral("helvetica neue"));
        font.setPixelSize(13);
        return font;
    }
    case Qt::BackgroundRole:
        return QColor(255, 255, 255);
    default:
        return QBaseDetailsModel::data(index, role);
    }
}

Qt::ItemFlags QRecoveryTypeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Valid rows are selectable and enabled but neither checkable nor editable.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
