/*
 * Paints the icon column of the file and content tables on top of the base row painting. iconPath
 * finds the row's file node through the chunk pointer role and returns its thumbnail path, or a
 * bundled head picture for a contact without one. paint loads that picture through the shared view
 * drawing helper and crops it into a 30 by 30 square centred in the cell.
 */
#include "QRecoveryDelegate.h"

#include "QBaseIOSFileNode.h"
#include "QTKProjectPath.h"
#include "QTKViewDrawDelegate.h"
#include "TKViewRoles.h"

#include <QFile>
#include <QPainter>

namespace {
constexpr unsigned long long kContactDataType = 3;
constexpr int kIconHalf = 15;
} // namespace

QString QRecoveryDelegate::iconPath(const QModelIndex& index)
{
    auto* chunk = static_cast<IBaseChunk*>(index.data(TK_UI::ChunkPointerRole).value<void*>());
    const auto* node = dynamic_cast<const QBaseIOSFileNode*>(chunk);
    if (!node)
        return QString();
    const QString thumbnail = QString::fromStdString(node->getThumbnailImage());
    // Only an empty thumbnail of the contact data type falls back; any other node without a
    // thumbnail returns empty and draws no icon.
    if (thumbnail.isEmpty() && node->getFileDataType() == kContactDataType)
        return QTKProjectPath::getResourcePath() + QStringLiteral("/image/MainWgt/Recovery/head1.png");
    return thumbnail;
}

void QRecoveryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QBaseRecoveryDelegate::paint(painter, option, index);
    if (index.column() != kIconColumn)
        return;
    const QString path = iconPath(index);
    if (path.isEmpty())
        return;
    // A content row's picture is the backup's own file.
    QImage picture;
    // A picture that fails to load stays null, and the cell keeps only the base painting.
    QTKViewDrawDelegate::loadedPicture(QFile::encodeName(path), option.widget, &picture);
    if (picture.isNull())
        return;
    const QPoint centre = option.rect.center();
    // The bottom-right corner is one pixel in, so for a centre of (50, 20) the square spans x
    // 35..64 and y 5..34, 30 pixels each way.
    const QRect square(QPoint(centre.x() - kIconHalf, centre.y() - kIconHalf),
                       QPoint(centre.x() + kIconHalf - 1, centre.y() + kIconHalf - 1));
    ImageDrawInfo info;
    info.bgColor = Qt::transparent;
    info.cornerColor = Qt::transparent;
    info.fgColor = Qt::transparent;
    QTKViewDrawDelegate::drawViewImage(painter, &picture, square, QTKViewDrawDelegate::DrawCrop, &info);
}
