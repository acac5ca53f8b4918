/*
 * Paints the chat list's cells one column at a time, after the base paint has run. Column 1 gets
 * the chat's avatar, fitted into a 30-pixel square. Column 2 gets the text: either the bold
 * "Starred Messages" title, or the chat name with its last message's date and time on the top line
 * and the message text below. The chat comes from the chunk pointer the model stores under
 * kRoleChunk. A cell without a chat gets only the base paint and, in the text column, the
 * background fill.
 */
#include "QMessageTableViewDelegate.h"

#include "QBrowserDefine.h"
#include "QMessageSearchText.h"
#include "QRecordText.h"
#include "QTKProjectPath.h"
#include "QWhatsappMessageNode.h"

#include <QFile>
#include <QPainter>

namespace {
constexpr int kImageColumn = 1;
constexpr int kDelegateTextColumn = 2;
const QColor kTableTextColor(57, 57, 57);
const QColor kTableSecondaryColor(153, 153, 153);

// A pixel-sized font, so text keeps its size whatever the screen's DPI; bold is picked by style
// name rather than by weight.
QFont chatFont(int pixels, bool bold)
{
    QFont font(QStringLiteral("helvetica neue"));
    font.setPixelSize(pixels);
    if (bold)
        font.setStyleName(QStringLiteral("Bold"));
    return font;
}

// The model stores the chunk pointer as void* under kRoleChunk; it is cast back to IBaseChunk
// before the checked downcast. The result is null for any row whose chunk is not a chat node.
const QWhatsappMessageNode* chatOf(const QModelIndex& index)
{
    return dynamic_cast<const QWhatsappMessageNode*>(
        static_cast<IBaseChunk*>(index.data(Wat_Browser::kRoleChunk).value<void*>()));
}

// One line, elided on the right to width, left-aligned and vertically centred in box.
void drawLine(QPainter* painter, const QRect& box, const QString& text, int width)
{
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, width);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
} // namespace

QMessageTableViewDelegate::QMessageTableViewDelegate(QObject* parent)
    : QTKBaseStyleDelegate(parent)
{
}

void QMessageTableViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // The steps draw in this order, each over the last: base paint, background, image, text,
    // bottom line. drawText therefore paints its own background fill over whatever came before it.
    const QStyleOptionViewItem look(option);
    QTKBaseStyleDelegate::paint(painter, look, index);
    drawBgColor(painter, look, index);
    drawImage(painter, look, index);
    drawText(painter, look, index);
    drawBottomLine(painter, look, index);
}

void QMessageTableViewDelegate::drawImage(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (index.column() == kImageColumn)
        drawHeadImage(painter, option, index);
}

// Only stored and returned; nothing in the paint path reads it.
void QMessageTableViewDelegate::setFilterRegExp(const QRegExp& expression) { m_filter = expression; }

QRegExp QMessageTableViewDelegate::filterRegExp() const { return m_filter; }

QImage QMessageTableViewDelegate::headImage(const QWhatsappMessageNode& chat, const QWidget* view)
{
    // An avatar is a picture from the backup, read away from the paint: none
    // while it is read, the stock picture when it does not read.
    QImage image;
    const std::string head = chat.getHeadImageThumbnail();
    // A non-empty thumbnail that is still being read gives a null image at once, so no stock
    // picture flashes before the real one arrives.
    if (!head.empty() && !loadedPicture(QByteArray::fromStdString(head), view, &image))
        return QImage();
    // Reached with no thumbnail, or with one that read but gave no picture. A broadcast chat then
    // takes head2.png and any other chat takes head1.png. That stock file can itself still be
    // loading, which leaves the image null.
    if (image.isNull()) {
        const QString stock = chat.getIsBroadcast() ? QStringLiteral("head2.png") : QStringLiteral("head1.png");
        loadedPicture(QFile::encodeName(QTKProjectPath::getResourcePath() + "/image/MainWgt/Recovery/" + stock), view,
                      &image);
    }
    return image;
}

// No check box is drawn in this list.
void QMessageTableViewDelegate::drawCheckbox(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}

// Draws nothing; the text column fills its own background in drawText.
void QMessageTableViewDelegate::drawBgColor(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}

void QMessageTableViewDelegate::drawText(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    // Only the text column carries text; the other columns return before the painter state is
    // touched.
    if (index.column() != kDelegateTextColumn)
        return;
    const QWhatsappMessageNode* chat = chatOf(index);
    const QRect cell = option.rect;
    const int x1 = cell.left();
    const int y1 = cell.top();
    const int x2 = cell.right();
    const int half = cell.height() / 2;
    // The font and pen changes below are undone at restore, so drawBottomLine and later cells
    // paint with the painter as it came in.
    painter->save();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // A selected row takes the delegate's selection colour; any other row takes the colour of the
    // model's BackgroundRole brush. The fill covers the whole cell, so lines from an earlier paint
    // of the cell do not show through.
    painter->fillRect(cell, selected ? getSelectedBackgroundColor()
                                     : index.data(Qt::BackgroundRole).value<QBrush>().color());
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setPen(kTableTextColor);
    // The starred entry is one bold line, vertically centred over the whole cell and elided to the
    // cell width less 4.
    if (chat && chat->getIsStarred()) {
        painter->setFont(chatFont(14, true));
        drawLine(painter, cell, tr("Starred Messages"), x2 - x1 - 4);
    } else if (chat) {
        painter->setFont(chatFont(14, false));
        // The name sits in the top half and stops 118 px short of the right edge, leaving room for
        // the date. Example: a cell with x1 0, x2 299 and height 60 gives half 30. The name box
        // runs from x 0 to 181 and y 6 to 27, elided to 182 px. The date box runs from x 190 to
        // 299, elided to 110 px. The message box spans y 34 to 47.
        drawLine(painter, QRect(QPoint(x1, y1 + 6), QPoint(x2 - 118, y1 + half - 3)),
                 QRecordText::shown(QMessageSearchText::fromUtf8(chat->getMessageName())), x2 - x1 - 117);
        painter->setFont(chatFont(12, false));
        painter->setPen(kTableSecondaryColor);
        const QString when = QString("%1 %2").arg(QMessageSearchText::fromUtf8(chat->getMSGDate()),
                                                  QMessageSearchText::fromUtf8(chat->getMSGTime()));
        drawLine(painter, QRect(QPoint(x2 - 109, y1 + 9), QPoint(x2, y1 + half - 2)), when, 110);
        drawLine(painter, QRect(QPoint(x1, y1 + half + 4), QPoint(x2, y1 + 2 * half - 13)),
                 QMessageSearchText::fromUtf8(chat->getMessage()), x2 - x1 - 4);
    }
    painter->restore();
}

void QMessageTableViewDelegate::drawHeadImage(QPainter* painter, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    const QWhatsappMessageNode* chat = chatOf(index);
    // Rows without a chat node, such as those a base row may add, get no avatar.
    if (!chat)
        return;
    // The image is null while the picture is still being read; the view repaints once it is in.
    QImage image = headImage(*chat, option.widget);
    const QRect cell = option.rect;
    const int half = cell.height() / 2;
    ImageDrawInfo info;
    info.bgColor = Qt::transparent;
    info.cornerColor = Qt::transparent;
    info.fgColor = Qt::transparent;
    // A 30-pixel square at the cell's left edge: rows top+half-15 through top+half+14 are
    // vertically centred. Background, corner and foreground colours are all transparent.
    drawViewImage(painter, &image, QRect(QPoint(cell.left(), cell.top() + half - 15),
                                         QPoint(cell.left() + 30, cell.top() + half + 14)),
                  DrawFit, &info);
}
