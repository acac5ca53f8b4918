/*
 * Paints a category row on a white fill: the base delegate first, then the category icon in column
 * 1 and the bold "title (count)" line in column 2. Rows are found through the chunk pointer role.
 * When a row holds no QRecoveryTypeChunk, only the fill and the base painting show.
 */
#include "QRecoveryTypeDelegate.h"

#include "QRecoveryTypeChunk.h"
#include "TKViewRoles.h"

#include <QImage>
#include <QPainter>

namespace {

const QRecoveryTypeChunk* rowChunk(const QModelIndex& index)
{
    auto* chunk = static_cast<IBaseChunk*>(index.data(TK_UI::ChunkPointerRole).value<void*>());
    return dynamic_cast<const QRecoveryTypeChunk*>(chunk);
}

} // namespace

void QRecoveryTypeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    painter->fillRect(option.rect, Qt::white);
    // Taken before the base paints; both the icon and the title are laid into this rect.
    const QRect rect = getItemRect(option, index);
    QBaseRecoveryDelegate::paint(painter, option, index);
    const QRecoveryTypeChunk* chunk = rowChunk(index);
    if (!chunk)
        return;
    if (index.column() == 1) {
        // Loaded from its path on every paint of the cell; a missing file gives a null image to
        // drawViewImage.
        QImage image(QString::fromStdString(chunk->GetImage()));
        ImageDrawInfo info;
        info.bgColor = Qt::transparent;
        info.cornerColor = Qt::transparent;
        drawViewImage(painter, &image, rect, getImageDrawType(), &info);
    } else if (index.column() == 2) {
        paintTitle(painter, rect, index);
    }
}

void QRecoveryTypeDelegate::paintTitle(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const QString text = titleText(index);
    if (text.isEmpty())
        return;
    // save and restore keep this font and pen from reaching later painting.
    painter->save();
    painter->setFont(titleFont());
    painter->setPen(QColor(57, 57, 57));
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

QFont QRecoveryTypeDelegate::titleFont()
{
    QFont font(QStringLiteral("helvetica neue"));
    font.setPixelSize(14);
    font.setStyleName(QStringLiteral("Bold"));
    font.setBold(true);
    return font;
}

QString QRecoveryTypeDelegate::titleText(const QModelIndex& index)
{
    const QRecoveryTypeChunk* chunk = rowChunk(index);
    if (!chunk)
        return QString();
    // For the title Photos and a count of 12 the result is "Photos (12)".
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(chunk->GetTitle())).arg(chunk->count());
}
