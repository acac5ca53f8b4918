/*
 * Paints thumbnail cells through the base icon-list delegate, then blends a rounded-corner mask
 * over each one. It adds a centred play button that only playable file nodes draw or react to.
 * addPlayCtrl builds the button and its control group once and forwards the button's click as
 * emitPlayIndex. setItemSize has to come before refreshPlayBtnPos and refreshMaskImage, since both
 * read the item size then. Masks are cached in two static maps, one per item size and one per
 * mask, cell size and pixel ratio, so repeated paints reuse the scaled images.
 */
#include "QPlayIconListDelegate.h"

#include "QBaseIOSFileNode.h"
#include "QBaseImageDraw.h"
#include "QDelegateControl.h"
#include "QTKProjectPath.h"
#include "QTKStyleButton.h"
#include "QTKViewRowData.h"

#include <QPainter>

#include <map>
#include <tuple>

QPlayIconListDelegate::QPlayIconListDelegate(QObject* parent)
    : QBaseIconListDelegate(parent)
{
}

QPlayIconListDelegate::~QPlayIconListDelegate() = default;

void QPlayIconListDelegate::addPlayCtrl()
{
    if (m_playButton)
        return;
    m_playButton = std::make_unique<QTKStyleButton>();
    m_playButton->setButtonImage(QTKProjectPath::getResourcePath() + QStringLiteral("/image/MainWgt/Recovery/btn_play.png"),
                                 QString(), false);
    // Uses the item size current now; a later setItemSize needs another refreshPlayBtnPos to move
    // the button.
    refreshPlayBtnPos();
    m_playGroup = std::make_unique<QDelegateControl>(0);
    m_playGroup->addButton(m_playButton.get());
    m_playGroup->setDrawWidth(m_playButton->width());
    m_playGroup->setDrawHeight(m_playButton->height());
    // On every playable cell, not only under the mouse.
    m_playGroup->setHoverShow(false);
    addButtonWidget(m_playGroup.get());
    // Views connect to the delegate's emitPlayIndex, not to the button itself.
    connect(m_playButton.get(), &QTKStyleButton::emitClickIndex, this, &QPlayIconListDelegate::emitPlayIndex);
}

void QPlayIconListDelegate::refreshPlayBtnPos()
{
    if (!m_playButton)
        return;
    // Integer halves: in the default 120 by 120 cell a 40 pixel button sits at (40, 40), and an
    // odd leftover pixel goes to the right and bottom.
    m_playButton->setPos(QPoint((m_itemSize.width() - m_playButton->width()) / 2,
                                (m_itemSize.height() - m_playButton->height()) / 2));
}

void QPlayIconListDelegate::setItemSize(const QSize& size) { m_itemSize = size; }
void QPlayIconListDelegate::setDrawText(bool draw) { m_drawText = draw; }

namespace {
// One mask per cell size, shared by every media view that shows cells of it.
QImage cornerMask(const QSize& itemSize)
{
    // Keyed by width and height and kept for the life of the program, so one image stays for each
    // size ever asked for; an entry still null is built again on the next call.
    static std::map<std::pair<int, int>, QImage> masks;
    QImage& mask = masks[{itemSize.width(), itemSize.height()}];
    if (mask.isNull()) {
        // Drawn at twice the cell size and scaled down smoothly in shownMask. The radius grows by
        // 2 for every 20 pixels of width: a 120 wide cell gets 2 * 6 + 4 = 16 on the doubled
        // image.
        const QRect rect(QPoint(0, 0), itemSize * 2);
        const int radius = 2 * (itemSize.width() / 20) + 4;
        mask = QBaseImageDraw::createImage(rect, radius, 0, Qt::transparent, QColor(239, 239, 239), Qt::transparent,
                                           false);
    }
    return mask;
}

// The mask as cells of a size show it on a device of a pixel ratio, scaled
// once for every view: a cell then only blends it.
QImage shownMask(const QImage& mask, const QSize& cellSize, qreal ratio)
{
    static std::map<std::tuple<qint64, int, int, int>, QImage> shown;
    // The pixel ratio is keyed in hundredths, so 1.25 and 1.5 get separate entries. cacheKey ties
    // each entry to one mask image, and every distinct cell size adds an entry.
    QImage& scaled = shown[{mask.cacheKey(), cellSize.width(), cellSize.height(), qRound(ratio * 100)}];
    if (scaled.isNull()) {
        // Scaled to device pixels; setting the ratio afterwards makes drawImage cover exactly the
        // cell's logical size.
        scaled = mask.scaled(cellSize * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        scaled.setDevicePixelRatio(ratio);
    }
    return scaled;
}
} // namespace

void QPlayIconListDelegate::refreshMaskImage() { m_maskImage = cornerMask(m_itemSize); }

void QPlayIconListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    QBaseIconListDelegate::paint(painter, option, index);
    // Until refreshMaskImage runs, cells show only the base painting.
    if (m_maskImage.isNull())
        return;
    painter->drawImage(option.rect.topLeft(),
                       shownMask(m_maskImage, option.rect.size(), painter->device()->devicePixelRatioF()));
}

void QPlayIconListDelegate::drawItemText(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (m_drawText)
        QBaseIconListDelegate::drawItemText(painter, option, index);
}

namespace {
bool isPlayable(const QModelIndex& index)
{
    // Only file nodes marked as play files count; any other chunk, or none, is not playable.
    const auto* file = dynamic_cast<const QBaseIOSFileNode*>(QTKViewRowData::chunk(index));
    return file && file->getIsPlayFile();
}
} // namespace

void QPlayIconListDelegate::drawControl(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    // Non-playable cells skip the base control drawing entirely, which is where the play group
    // would be painted.
    if (isPlayable(index))
        QBaseIconListDelegate::drawControl(painter, option, index);
}

bool QPlayIconListDelegate::editorControlEvent(QEvent* event, QAbstractItemModel* model,
                                               const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Over a cell without a button the base forgets a press, as it does outside any button.
    return QBaseIconListDelegate::editorControlEvent(event, model, option,
                                                     isPlayable(index) ? index : QModelIndex());
}
