/*
 * Measures and paints the rows of one chat: date rows, and message bubbles whose body depends on
 * the attachment kind. sizeHint gives each row its height from the same constants and text
 * wrapping that bubbleFor uses to place a bubble's edges, so measuring and painting must change
 * together. bubbleFor is the one source of a bubble's geometry for DrawItemText, the attachment
 * and message text drawers, getImgDrawRect and the tool tip in helpEvent. paint fills the row
 * background and hands broadcast rows and file rows to the base. drawControl and
 * editorControlEvent store the row's play-button offset in m_controlOffset, which getControlOffset
 * returns, before calling the base, so that call must come after the store.
 */
#include "QMessageTreeViewDelegate.h"

#include "QBaseImageDraw.h"
#include "QFileUtil.h"
#include "QMessageSearchText.h"
#include "QRecordText.h"
#include "QTKProjectPath.h"
#include "QWhatsappMessageNode.h"

#include <QFileInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QtMath>
#include <QRegularExpression>
#include <QTextLayout>
#include <QToolTip>
#include <QTreeView>

namespace {

// Filled behind every row in paint, behind a message row again in DrawItemText, and behind a
// broadcast date row in DrawRootItem.
const QColor kViewColor(239, 239, 239);
const QColor kTextColor(57, 57, 57);
const QColor kSecondaryColor(153, 153, 153);
// Fixed width of a location, card or file bubble; its text width is this less the text margins,
// e.g. 247 - 12 - 12 = 223 with margins of 12.
constexpr int kFileBoxWidth = 247;
// Fixed bubble widths of a voice message and a call; their text is not wrapped to the bubble.
constexpr int kVoiceWidth = 113;
constexpr int kCallWidth = 148;
// Side of a media picture's square; a media bubble is never narrower than this.
constexpr int kMediaSide = 120;
// Height of the box at the top of a file bubble; a file's own text starts below it, and a
// location's or card's texts end above it.
constexpr int kFileBoxHeight = 58;
// Whole-row heights of the fixed bodies, without the base's image margins.
constexpr int kVoiceRow = 59;
// Covers location, contact card and file bubbles without text; a bubble body of this height also
// includes the header band.
constexpr int kCardRow = 73;

// sizeHint (through measureText) and drawMessageText both use this option, so a word too long for
// a line breaks the same way when measured and when drawn.
QTextOption messageTextOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Voice messages and calls share the kVoiceRow body height and the same layout for their
// attachment text.
bool isVoiceOrCall(int kind)
{
    return kind == QMessageTreeViewDelegate::ShowVoice || kind == QMessageTreeViewDelegate::ShowCall;
}

// The four kinds whose bubble has the fixed kFileBoxWidth.
bool isBoxKind(int kind)
{
    return kind == QMessageTreeViewDelegate::ShowLocation || kind == QMessageTreeViewDelegate::ShowCard
           || kind == QMessageTreeViewDelegate::ShowFile || kind == QMessageTreeViewDelegate::ShowFileWithText;
}

// Every std::string read from a node is turned into a QString here.
QString textOf(const std::string& text) { return QMessageSearchText::fromUtf8(text); }

// Elides only when the text is wider than the limit: with a limit of 166, a text 166 pixels wide
// is drawn whole and one 167 wide gets an ellipsis in its middle.
QString middleElided(const QFontMetrics& metrics, const QString& text, int limit)
{
    return metrics.horizontalAdvance(text) >= limit + 1 ? metrics.elidedText(text, Qt::ElideMiddle, limit) : text;
}

} // namespace

// The edges of one message's bubble in the row being drawn.
struct QMessageTreeViewDelegate::Bubble
{
    // The attachment-code switch in getFileShowType, taken from getFileShowType at bubbleFor.
    QRect row;       // the child drawing rectangle R
    bool left = true;
    int kind = ShowText;
    // Width that the message text is laid out in, before the margins are added.
    int textWidth = 0;
    int areaWidth = 0; // the check-box strip
    // The bubble's left edge; left above is the side flag.
    int left_ = 0;
    int right = 0;
    // top lies under the header band; bottom lies above the bottom margin and the image margin.
    int top = 0;
    int bottom = 0;
    // Where the attachment part ends and a message text below it begins.
    int bodyBottom = 0;
};

// If the fail image cannot be loaded, m_failMark is null and DrawItemText draws no mark.
QMessageTreeViewDelegate::QMessageTreeViewDelegate(QObject* parent)
    : QTKBaseTreeDelegate(parent)
    , m_failMark(QTKProjectPath::getResourcePath() + "/image/icon/file/fail.png")
{
    setItemDrawTextMargins(12, 12, 12, 12);
}

QMessageTreeViewDelegate::~QMessageTreeViewDelegate() = default;

// The attachment codes are checked before getIsFileMsg, so code 2 gives ShowVoice whatever that
// flag says. Codes not listed fall back to text, or to a file box with or without text. A null
// node is text.
int QMessageTreeViewDelegate::getFileShowType(const QWhatsappMessageNode* node) const
{
    if (!node)
        return ShowText;
    switch (node->getAttachmentType()) {
    case 2:
        return ShowVoice;
    case 3:
    case 4:
        return ShowCall;
    case 6:
    case 7:
    case 8:
    case 9:
        return ShowMedia;
    case 12:
        return ShowLocation;
    case 11:
        return ShowCard;
    default:
        if (!node->getIsFileMsg())
            return ShowText;
        return node->getMessage().empty() ? ShowFile : ShowFileWithText;
    }
}

QColor QMessageTreeViewDelegate::getMessgeBgColor(bool left) const
{
    // In the starred entry every bubble takes the own color, whatever side it is on.
    if (m_showType == StarredEntry)
        return m_ownColor;
    return left ? m_otherColor : m_ownColor;
}

// With the defaults (title top 20, title height 16, box 16x16, area 38), top = 8 + 20 - 8 = 20 and
// left = 19 - 8 = 11.
QRect QMessageTreeViewDelegate::getMsgCheckBoxRect() const
{
    const int top = m_titleHeight / 2 + m_titleTop - m_checkBoxSize.height() / 2;
    const int left = m_checkBoxAreaWidth / 2 - m_checkBoxSize.width() / 2;
    return QRect(left, top, m_checkBoxSize.width(), m_checkBoxSize.height());
}

QRect QMessageTreeViewDelegate::getChildItemDrawRect(QRect rect, int) const
{
    return rect.marginsRemoved(itemFrameMargins());
}

bool QMessageTreeViewDelegate::isLeftSide(const QWhatsappMessageNode& node) const
{
    // A starred message goes on the left even when the owner sent it.
    return m_showType == StarredEntry || !node.getIsSelfSeed() || node.getIsStarred();
}

QRect QMessageTreeViewDelegate::getMsgCheckboxRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* node = dynamic_cast<const QWhatsappMessageNode*>(dataForIndex(index));
    // No box for a row that is not a message node, or for a non-file row with no text;
    // DrawItemText draws nothing for that same non-file case.
    if (!node || (!node->isFile() && node->getMessage().empty()))
        return QRect();
    const QRect row = getChildItemDrawRect(option.rect, index.column());
    const int top = row.top() + m_titleTop + m_titleHeight / 2 - m_checkBoxSize.height() / 2;
    // Centred in the check-box strip: at row.left() + 19 for a left bubble, and at row.right() -
    // 19 for a right one, with a strip of 38.
    const int centre = isLeftSide(*node) ? row.left() + m_checkBoxAreaWidth / 2 : row.right() - m_checkBoxAreaWidth / 2;
    return QRect(centre - m_checkBoxSize.width() / 2, top, m_checkBoxSize.width(), m_checkBoxSize.height());
}

void QMessageTreeViewDelegate::drawMsgCheckbox(QPainter* painter, const QModelIndex& index, QRect rect) const
{
    // Indexed by check state: 0 unchecked, 1 partial, 2 checked.
    QImage* images[] = {unCheckedImage(false), partiallyImage(false), checkedImage(false)};
    const int state = index.data(Qt::CheckStateRole).toInt();
    // The validity test matters because toInt of an invalid value is 0, which would draw an
    // unchecked box on a row that has no check state.
    if (!index.data(Qt::CheckStateRole).isValid() || state < 0 || state > 2 || !images[state])
        return;
    QImage& image = *images[state];
    // Only the top-left quarter of the image, half its width by half its height, is scaled into
    // rect.
    QBaseImageDraw::drawImage(*painter, rect, QRect(0, 0, image.width() / 2, image.height() / 2), image);
}

bool QMessageTreeViewDelegate::containsLink(const QString& text) const
{
    // Built once and shared by every call; it matches an http, https, ftp or file URL.
    static const QRegularExpression kLink(
        QStringLiteral("((https?|ftp|file)://[-A-Za-z0-9+&@#/%?=~_|!:,.;]*[-A-Za-z0-9+&@#/%=~_|])"));
    return kLink.match(text).hasMatch();
}

// A copy of the item font at a pixel size; the item font itself is left unchanged.
QFont QMessageTreeViewDelegate::sizedItemFont(int pixels) const
{
    QFont font = itemFont();
    font.setPixelSize(pixels);
    return font;
}

QSize QMessageTreeViewDelegate::measureText(const QString& text, int width) const
{
    // Measured with the wrapping the text is drawn with, so that a long word
    // broken inside the bubble is counted in its height.
    QTextLayout layout(text, itemFont());
    layout.setTextOption(messageTextOption());
    layout.beginLayout();
    qreal height = 0;
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    // Rounded up so that fractional line heights never cut off the last line: three lines of 11.6
    // give qCeil(34.8) = 35.
    return QSize(qCeil(widest), qCeil(height));
}

int QMessageTreeViewDelegate::textPart(const QString& text, int width) const
{
    if (text.isEmpty())
        return 0;
    // The gap after the lines is 10 pixels, or 20 when the text holds a link: two lines of 17 give
    // 44, or 54 with a link.
    return measureText(text, width).height() + (containsLink(text) ? 20 : 10);
}

QSize QMessageTreeViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* node = dynamic_cast<const QWhatsappMessageNode*>(dataForIndex(index));
    // Rows without a message node keep the base's height.
    if (!node)
        return QTKBaseTreeDelegate::sizeHint(option, index);
    if (!node->isFile()) {
        // A date row has height only in a broadcast chat: 20 + 18 = 38 with the defaults. In other
        // chats it is 0 high and not shown.
        if (m_showType == BroadcastChat)
            return QSize(option.rect.width(), m_titleTop + m_dateLabelSize.height());
        return QSize(0, 0);
    }
    const QMargins image = ImageMargins();
    const QMargins text = itemTextMargins();
    const QString message = textOf(node->getMessage());
    const int kind = getFileShowType(node);
    // Fixed bodies add their row constant to this; computed bodies also add the bottom margin and
    // the top and bottom text margins.
    const int outer = image.top() + image.bottom() + m_titleTop;
    // Fixed bodies; a text that a voice message, location or card carries goes below.
    if (kind == ShowCall)
        return QSize(option.rect.width(), outer + kVoiceRow);
    if (kind == ShowVoice)
        return QSize(option.rect.width(), outer + kVoiceRow + textPart(message, kVoiceWidth - text.left() - text.right()));
    if (kind == ShowLocation || kind == ShowCard || kind == ShowFile)
        return QSize(option.rect.width(),
                     outer + kCardRow + textPart(message, kFileBoxWidth - text.left() - text.right()));
    int body = 0;
    // A media body is the picture, the picture margins and a gap of 2, or 8 when there is text,
    // plus the text: 120 + 12 + 2 = 134 with no text and the default margins.
    if (kind == ShowMedia)
        body = kMediaSide + m_pictureMargins.top() + m_pictureMargins.bottom() + (message.isEmpty() ? 2 : 8)
               + textPart(message, m_messageWidth);
    else if (kind == ShowFileWithText)
        body = kFileBoxHeight + textPart(message, kFileBoxWidth - text.left() - text.right());
    else
        body = textPart(message, m_messageWidth);
    return QSize(option.rect.width(), outer + body + m_bottomMargin + text.top() + text.bottom());
}

// Where the bubble goes depends on its side, so every caller derives positions from here rather
// than from the row.
QMessageTreeViewDelegate::Bubble QMessageTreeViewDelegate::bubbleFor(const QStyleOptionViewItem& option,
                                                                     const QWhatsappMessageNode& node) const
{
    Bubble bubble;
    const QMargins image = ImageMargins();
    const QMargins text = itemTextMargins();
    const QString message = textOf(node.getMessage());
    bubble.row = getChildItemDrawRect(option.rect, 0);
    bubble.left = isLeftSide(node);
    bubble.kind = getFileShowType(&node);
    // With check boxes hidden, getCheckBoxAreaW returns 15, which keeps a small gap between the
    // bubble and the row edge.
    bubble.areaWidth = getCheckBoxAreaW();
    // A text bubble is as wide as its widest wrapped line, never wider than m_messageWidth, so a
    // short message gets a narrow bubble.
    bubble.textWidth = qMin(measureText(message, m_messageWidth).width(), m_messageWidth);
    if (bubble.kind == ShowMedia)
        bubble.textWidth = qMax(bubble.textWidth, kMediaSide);
    else if (bubble.kind == ShowFileWithText)
        bubble.textWidth = kFileBoxWidth - text.left() - text.right();

    int fixed = 0;
    if (bubble.kind == ShowVoice)
        fixed = kVoiceWidth;
    else if (bubble.kind == ShowCall)
        fixed = kCallWidth;
    else if (isBoxKind(bubble.kind))
        fixed = kFileBoxWidth;
    const QRect& row = bubble.row;
    if (bubble.left) {
        bubble.left_ = row.left() + bubble.areaWidth + image.left();
        // Built outward from the strip: a left text bubble whose text is 100 wide, with text
        // margins of 12, ends 100 + image.right() + 24 to the right of left_.
        bubble.right = bubble.left_ + (fixed ? fixed : bubble.textWidth + image.right() + text.left() + text.right());
    } else {
        // A right bubble is the left case mirrored from the row's right edge.
        bubble.right = row.right() - bubble.areaWidth - image.right();
        bubble.left_ = bubble.right - (fixed ? fixed : bubble.textWidth + image.left() + text.left() + text.right());
    }
    bubble.top = row.top() + m_titleTop + m_titleHeight + image.top();
    bubble.bottom = row.bottom() - m_bottomMargin - image.bottom();
    bubble.bodyBottom = bubble.bottom;
    // A fixed body's row holds the header and the bubble; its bottom is inclusive.
    if (isVoiceOrCall(bubble.kind))
        bubble.bodyBottom = bubble.top + kVoiceRow - m_titleHeight - 1;
    else if (bubble.kind == ShowLocation || bubble.kind == ShowCard || bubble.kind == ShowFile)
        bubble.bodyBottom = bubble.top + kCardRow - m_titleHeight - 1;
    return bubble;
}

void QMessageTreeViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    // Filled even for rows that are not passed on, so a zero-height or skipped row never shows
    // stale pixels.
    painter->fillRect(option.rect, kViewColor);
    const QTreeNode* node = dataForIndex(index);
    // Non-file rows go to the base only in a broadcast chat, where DrawRootItem draws them as date
    // labels.
    if (m_showType == BroadcastChat || (node && node->isFile()))
        QTKBaseTreeDelegate::paint(painter, option, index);
}

void QMessageTreeViewDelegate::DrawRootItem(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    const auto* node = dynamic_cast<const QMessageNode*>(dataForIndex(index));
    // Drawn only for date rows of a broadcast chat, the one mode where sizeHint gives them height.
    if (m_showType != BroadcastChat || !node || node->isFile())
        return;
    const QRect cell = option.rect;
    painter->save();
    painter->fillRect(cell, kViewColor);
    // Centred across the cell: a 600-wide cell and an 80-wide label put the label 260 pixels in
    // from the cell's left.
    const QRect label(cell.left() + cell.width() / 2 - m_dateLabelSize.width() / 2, cell.top() + m_titleTop,
                      m_dateLabelSize.width(), m_dateLabelSize.height());
    painter->fillRect(label, m_dateLabelColor);
    QFont font = m_nameFont;
    font.setPixelSize(12);
    painter->setFont(font);
    painter->setPen(m_dateColor);
    // Trimmed, so an empty time leaves no trailing space after the date.
    painter->drawText(label, Qt::AlignCenter,
                      QString("%1 %2").arg(textOf(node->getMSGDate()), textOf(node->getMSGTime())).trimmed());
    painter->restore();
}

void QMessageTreeViewDelegate::DrawItemImage(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The picture belongs to the bubble: DrawItemText draws it over the bubble.
}

// The message check box is drawn by DrawItemText instead, next to the header.
void QMessageTreeViewDelegate::DrawItemCheckbox(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}

void QMessageTreeViewDelegate::DrawItemFrame(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Bubbles carry no selection frame.
}

// The order is background, header, check box, bubble, picture, fail mark, attachment texts, then
// message text. Each later step draws over an earlier one, so the bubble has to come before
// everything that lies on it.
void QMessageTreeViewDelegate::DrawItemText(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    auto* node = dynamic_cast<QWhatsappMessageNode*>(dataForIndex(index));
    const QString message = node ? textOf(node->getMessage()) : QString();
    // Nothing is drawn for a non-file row with empty text, so the row stays plain background.
    if (!index.isValid() || !node || (!node->isFile() && message.isEmpty()))
        return;
    const Bubble bubble = bubbleFor(option, *node);
    const QRect& row = bubble.row;
    painter->save();
    painter->fillRect(row, kViewColor);
    painter->setRenderHint(QPainter::TextAntialiasing, true);

    painter->setFont(m_nameFont);
    painter->setPen(m_nameColor);
    // A starred copy's "You -> chat" is stored in English and shown in the page's language.
    const QString contact = QRecordText::shown(node->getContactName());
    const QString date = textOf(node->getMSGDate());
    const QString time = textOf(node->getMSGTime());
    const int bandTop = row.top() + m_titleTop;
    const int bandBottom = bandTop + m_titleHeight;
    // The left header reads contact, date, time and starts after the check-box strip; the right
    // one reads date, time, contact. With no contact, " d t" is trimmed to "d t".
    if (bubble.left)
        painter->drawText(QRect(QPoint(row.left() + bubble.areaWidth, bandTop), QPoint(row.left() + m_messageWidth, bandBottom)),
                          Qt::AlignLeft | Qt::AlignVCenter, QString("%1 %2 %3").arg(contact, date, time).trimmed());
    else
        painter->drawText(QRect(QPoint(row.right() - m_messageWidth, bandTop), QPoint(row.right() - bubble.areaWidth, bandBottom)),
                          Qt::AlignRight | Qt::AlignVCenter, QString("%1 %2 %3").arg(date, time, contact).trimmed());

    if (m_showCheckBox)
        drawMsgCheckbox(painter, index, getMsgCheckboxRect(option, index));

    // Only a file message or a message with text gets a bubble.
    if (node->getIsFileMsg() || !message.isEmpty()) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(getMessgeBgColor(bubble.left));
        painter->drawRoundedRect(QRectF(QRect(QPoint(bubble.left_, bubble.top), QPoint(bubble.right, bubble.bottom))),
                                 5.0, 5.0);
        if (bubble.kind == ShowFileWithText) {
            painter->setBrush(bubble.left ? QColor(245, 245, 245) : QColor(213, 243, 207));
            // In a file bubble with text, a second box inset by 2 pixels and 55 high marks off the
            // file part above the text.
            painter->drawRoundedRect(QRectF(bubble.left_ + 2, bubble.top + 2, bubble.right - bubble.left_ - 3, 55.0), 4.0, 4.0);
        }
    }
    if (node->getIsFileMsg())
        QTKBaseTreeDelegate::DrawItemImage(painter, option, index);
    if (node->getIsAbnormal() && !m_failMark.isNull()) {
        // The 16-pixel mark sits 8 pixels outside the bubble on its open side: to the right of a
        // left bubble, and 16 + 8 = 24 pixels before a right one.
        const int x = bubble.left ? bubble.right + 8 : bubble.left_ - 24;
        const int y = (bubble.top + bubble.bottom) / 2 - 8;
        painter->drawImage(QRect(x, y, 16, 16), m_failMark);
    }
    drawAttachmentTexts(painter, bubble, *node);
    if (bubble.kind != ShowCall && !message.isEmpty())
        drawMessageText(painter, bubble, message);
    painter->restore();
}

void QMessageTreeViewDelegate::drawAttachmentTexts(QPainter* painter, const Bubble& bubble,
                                                   QWhatsappMessageNode& node) const
{
    const QMargins text = itemTextMargins();
    const QMargins& picture = m_pictureMargins;
    const int top = bubble.top;
    painter->setPen(kTextColor);
    painter->setFont(itemFont());
    if (isVoiceOrCall(bubble.kind)) {
        const QString content = textOf(node.getAttachmentContent());
        if (bubble.kind == ShowVoice && !bubble.left) {
            // A right voice message's text ends one text margin before the left edge of its icon,
            // which getImgDrawRect places at the same x plus that margin.
            const int right = bubble.row.right() - bubble.areaWidth - ImageMargins().left() - picture.right() - text.left() - 24;
            painter->drawText(QRect(QPoint(bubble.left_, top), QPoint(right, bubble.bodyBottom)),
                              Qt::AlignRight | Qt::AlignVCenter, content);
        } else {
            // The text starts 24 pixels, the icon's width, plus a text margin after the icon.
            painter->drawText(QRect(QPoint(bubble.left_ + text.left() + picture.left() + 24, top),
                                    QPoint(bubble.right, bubble.bodyBottom)),
                              Qt::AlignLeft | Qt::AlignVCenter, content);
        }
        return;
    }
    if (bubble.kind == ShowLocation || bubble.kind == ShowCard) {
        // The 36 pixels skip the location or card icon that getImgDrawRect draws at the box's
        // left.
        const QRect box(QPoint(bubble.left_ + text.left() + picture.left() + 36, top + text.top()),
                        QPoint(bubble.right - picture.left() - text.right(), top + kFileBoxHeight - text.bottom()));
        QString name = textOf(node.getAttachmentName());
        QString content = textOf(node.getAttachmentContent());
        // A named place is its name over its coordinates, as a card is its name over its number:
        // never one line cut in the middle of the name.
        const int lineEnd = bubble.kind == ShowLocation && name.isEmpty() ? content.indexOf(QLatin1Char('\n')) : -1;
        if (lineEnd > 0) {
            name = content.left(lineEnd);
            content = content.mid(lineEnd + 1);
        }
        // Two lines, name above and smaller grey content below, each cut at the right. With only
        // one text, it is drawn alone at 14 pixels and cut in the middle at 166.
        if (!name.isEmpty() && !content.isEmpty()) {
            painter->drawText(box, Qt::AlignLeft | Qt::AlignTop,
                              painter->fontMetrics().elidedText(name, Qt::ElideRight, box.width()));
            painter->setFont(sizedItemFont(10));
            painter->setPen(kSecondaryColor);
            painter->drawText(box, Qt::AlignLeft | Qt::AlignBottom,
                              painter->fontMetrics().elidedText(content, Qt::ElideRight, box.width()));
        } else {
            painter->setFont(sizedItemFont(14));
            const QString alone = middleElided(painter->fontMetrics(), name.isEmpty() ? content : name, 166);
            painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, alone);
        }
        return;
    }
    if (bubble.kind == ShowFile || bubble.kind == ShowFileWithText) {
        // A size the parser could not record is read from the file once and kept.
        if (node.getFileSize() == 0 && !node.getSourceFilePath().empty())
            node.setFileSize(QFileInfo(textOf(node.getSourceFilePath())).size());
        const int left = bubble.left_ + text.left();
        const int right = bubble.right - text.right() - picture.right() - 30;
        painter->drawText(QRect(QPoint(left, top + text.top()), QPoint(right, top + 29)), Qt::AlignLeft | Qt::AlignTop,
                          middleElided(painter->fontMetrics(), textOf(node.getFileName()), 178));
        painter->setFont(sizedItemFont(10));
        painter->setPen(kSecondaryColor);
        painter->drawText(QRect(QPoint(left, top + 29), QPoint(right, top + kFileBoxHeight - text.bottom())),
                          Qt::AlignLeft | Qt::AlignBottom,
                          QFileUtil::size2String(static_cast<unsigned long long>(node.getFileSize())));
    }
}

void QMessageTreeViewDelegate::drawMessageText(QPainter* painter, const Bubble& bubble, const QString& text) const
{
    const QMargins margins = itemTextMargins();
    QRect box(QPoint(bubble.left_ + margins.left(), bubble.top), QPoint(bubble.right - margins.right(), bubble.bottom));
    // Each kind's text starts below its attachment part: under the picture, under the file box, or
    // at bodyBottom for fixed bodies. Plain text starts at the bubble's top.
    if (bubble.kind == ShowMedia)
        box.setTop(bubble.top + m_pictureMargins.top() + m_pictureMargins.bottom() + kMediaSide);
    else if (bubble.kind == ShowFileWithText)
        box.setTop(bubble.top + kFileBoxHeight);
    else if (bubble.kind != ShowText)
        box.setTop(bubble.bodyBottom);
    if (bubble.kind == ShowMedia || bubble.kind == ShowFileWithText)
        box.setRight(bubble.left_ + bubble.textWidth + margins.left());
    painter->setFont(itemFont());
    painter->setPen(kTextColor);
    // Chat text is shown as it was written, never as markup.
    painter->drawText(QRectF(box), text, messageTextOption());
}

QRect QMessageTreeViewDelegate::getImgDrawRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* node = dynamic_cast<const QWhatsappMessageNode*>(dataForIndex(index));
    // Only file messages have a picture rect; the base gets a null rect for every other row.
    if (!node || !node->getIsFileMsg())
        return QRect();
    const Bubble bubble = bubbleFor(option, *node);
    const QMargins& picture = m_pictureMargins;
    switch (bubble.kind) {
    case ShowFile:
    case ShowFileWithText:
        return QRect(bubble.left ? bubble.left_ - picture.right() + 217 : bubble.right - picture.right() - 30,
                     bubble.top + 14, 30, 30);
    case ShowMedia:
        // The picture hugs the outer edge of the bubble on either side.
        return QRect(bubble.left ? bubble.left_ + picture.left() : bubble.right - picture.right() - kMediaSide,
                     bubble.top + picture.top(), kMediaSide, kMediaSide);
    case ShowVoice:
        return QRect(bubble.left ? bubble.left_ + picture.left()
                                 : bubble.row.right() - bubble.areaWidth - ImageMargins().left() - picture.right() - 24,
                     bubble.top + 10, 24, 24);
    case ShowCall:
        // A call's icon is at the bubble's left on either side.
        return QRect(bubble.left_ + picture.left(), bubble.top + 10, 24, 24);
    case ShowLocation:
    case ShowCard:
        return QRect(bubble.left_ + picture.left(), bubble.top + 11, 36, 36);
    default:
        return QRect();
    }
}

void QMessageTreeViewDelegate::drawControl(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    const auto* node = dynamic_cast<const QBaseIOSFileNode*>(dataForIndex(index));
    if (!node || !node->getIsPlayFile())
        return;
    // The base places buttons by one offset; each row's is its picture's centre.
    const QRect picture = getImgDrawRect(option, index);
    const QPoint origin = getChildItemDrawRect(option.rect, index.column()).topLeft();
    // The offset runs from the row's origin to the picture's centre, less half the play button. A
    // centre of (200,150) with origin (10,100) gives (172,32).
    m_controlOffset = picture.center() - origin - QPoint(m_playSize.width() / 2, m_playSize.height() / 2);
    QTKBaseTreeDelegate::drawControl(painter, option, index);
}

bool QMessageTreeViewDelegate::editorControlEvent(QEvent* event, QAbstractItemModel* model,
                                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* node = dynamic_cast<const QBaseIOSFileNode*>(dataForIndex(index));
    if (node && node->getIsPlayFile()) {
        const QPoint origin = getChildItemDrawRect(option.rect, index.column()).topLeft();
        m_controlOffset = getImgDrawRect(option, index).center() - origin
                          - QPoint(m_playSize.width() / 2, m_playSize.height() / 2);
    } else {
        // Reset for rows without a play button, so a previous row's offset never carries over into
        // this event.
        m_controlOffset = QPoint(0, 0);
    }
    return QTKBaseTreeDelegate::editorControlEvent(event, model, option, index);
}

QString QMessageTreeViewDelegate::boxTexts(const QWhatsappMessageNode& node, int kind)
{
    if (kind == ShowFile || kind == ShowFileWithText)
        return textOf(node.getFileName());
    if (kind != ShowLocation && kind != ShowCard)
        return QString();
    QStringList texts{textOf(node.getAttachmentName()), textOf(node.getAttachmentContent())};
    // Empty parts are dropped, so a card with only a number shows just that line.
    texts.removeAll(QString());
    return texts.join(QLatin1Char('\n'));
}

bool QMessageTreeViewDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                         const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* node = dynamic_cast<const QWhatsappMessageNode*>(dataForIndex(index));
    // Anything other than a tool tip over a file row is left to the base.
    if (event->type() != QEvent::ToolTip || !node || !node->isFile())
        return QTKBaseTreeDelegate::helpEvent(event, view, option, index);
    const Bubble bubble = bubbleFor(option, *node);
    const QString texts = boxTexts(*node, bubble.kind);
    // Only the attachment part of the bubble, from top to bodyBottom, shows the tool tip; the
    // message text below it does not.
    const QRect box(QPoint(bubble.left_, bubble.top), QPoint(bubble.right, bubble.bodyBottom));
    if (texts.isEmpty() || !box.contains(event->pos())) {
        QToolTip::hideText();
        event->ignore();
        // With no box texts, or with the pointer outside the box, any open tip is hidden and the
        // event is left unhandled.
        return false;
    }
    // Plain text: a name from the backup is never read as markup.
    QToolTip::showText(event->globalPos(),
                       QStringLiteral("<p style='white-space:pre'>%1</p>").arg(texts.toHtmlEscaped()), view);
    return true;
}

QPoint QMessageTreeViewDelegate::getControlOffset() const { return m_controlOffset; }

int QMessageTreeViewDelegate::getTitleAreaHeight() const { return m_titleHeight; }
int QMessageTreeViewDelegate::getDrawNameHeight() const { return m_titleHeight; }
// Sets the header band height, which both getTitleAreaHeight and getDrawNameHeight return.
void QMessageTreeViewDelegate::setDrawNameHeight(int height) { m_titleHeight = height; }
void QMessageTreeViewDelegate::setCheckBoxAreaW(int width) { m_checkBoxAreaWidth = width; }
// The stored width counts only while check boxes are shown; otherwise a 15-pixel gap is used.
int QMessageTreeViewDelegate::getCheckBoxAreaW() const { return m_showCheckBox ? m_checkBoxAreaWidth : 15; }
QSize QMessageTreeViewDelegate::getCheckBoxSize() const { return m_checkBoxSize; }
void QMessageTreeViewDelegate::setCheckBoxSize(QSize size) { m_checkBoxSize = size; }
int QMessageTreeViewDelegate::getMessageWidth() const { return m_messageWidth; }
void QMessageTreeViewDelegate::setMessageWidth(int width) { m_messageWidth = width; }
void QMessageTreeViewDelegate::setDrawNameColor(QColor color) { m_nameColor = color; }
void QMessageTreeViewDelegate::setNameFont(const QFont& font) { m_nameFont = font; }
void QMessageTreeViewDelegate::setShowCheckBox(bool show) { m_showCheckBox = show; }
bool QMessageTreeViewDelegate::isShowCheckBox() const { return m_showCheckBox; }
void QMessageTreeViewDelegate::setMessageShowType(int type) { m_showType = type; }
int QMessageTreeViewDelegate::getMessageShowType() const { return m_showType; }
void QMessageTreeViewDelegate::setFilterRegExp(const QRegExp& expression) { m_filter = expression; }
QRegExp QMessageTreeViewDelegate::filterRegExp() const { return m_filter; }
