/*
 * Draws a drop-down menu's entries. paint shrinks each entry's rect by 1 pixel at the top and 2 at
 * the bottom and lets the base delegate draw it. It then puts the tick image in the left text
 * margin when the row's chunk is a selected menu chunk. drawImage draws the row's DecorationRole
 * picture at half size where the right text margin begins.
 */
#include "QMenuListDelegate.h"

#include "QBaseMenuChunk.h"
#include "QTKPictureFile.h"
#include "QTKProjectPath.h"
#include "QTKViewRowData.h"

#include <QPainter>

void QMenuListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem entry(option);
    entry.rect.adjust(0, 1, 0, -2);
    QBaseIconListDelegate::paint(painter, entry, index);

    const auto* chunk = dynamic_cast<QBaseMenuChunk*>(QTKViewRowData::chunk(index));
    if (!chunk || !chunk->isSelected())
        return;
    const QString tick = QTKProjectPath::getResourcePath() + QStringLiteral("/image/MainWgt/Recovery/icon_select.png");
    QImage picture = QTKPictureFile::load(tick);
    const QRect margin(entry.rect.left(), entry.rect.top(), drawTextMargins().left(), entry.rect.height());
    ImageDrawInfo info;
    info.bgColor = Qt::transparent;
    drawViewImage(painter, &picture, margin, getImageDrawType(), &info);
}

void QMenuListDelegate::drawImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString path = index.data(Qt::DecorationRole).toString();
    if (path.isEmpty())
        return;
    const QImage picture = QTKPictureFile::load(path);
    if (picture.isNull())
        return;
    // The image is drawn at half size. Example: a 32x24 picture is drawn 16x12, and in a 32-high
    // row it starts (32-12)/2=10 pixels down.
    const QSize shown = picture.size() / 2;
    const QPoint at(option.rect.left() + option.rect.width() - drawTextMargins().right(),
                    option.rect.top() + (option.rect.height() - shown.height()) / 2);
    painter->drawImage(QRect(at, shown), picture);
}
