/*
 * Paints each icon-list item in layers in a fixed order, and turns mouse events into check-box
 * requests and clicks on in-cell buttons. Per-delegate state sits in Private. That covers the
 * hover row, the text layout settings, a cache of names cut to fit the text width, and the item
 * and button last pressed, which are kept so a release counts as a click only on the same button
 * of the same item. Painting reads the chunk through QTKViewRowData, and the button geometry comes
 * from the control group registered for the item's column.
 */
#include "QBaseIconListDelegate.h"

#include "IBaseChunk.h"
#include "QDelegateControl.h"
#include "QTKPictureFile.h"
#include "QTKStyleButton.h"
#include "QTKViewRowData.h"
#include "TKViewRoles.h"

#include <QHash>
#include <QPainter>
#include <QPointer>

namespace {
// Names cut to fit are kept up to this many; then the list starts again.
constexpr int kElidedNamesKept = 4096;
} // namespace

// The hover row of -1 matches no valid index, so no item counts as hovered until setHoverRow is
// called.
struct QBaseIconListDelegate::Private
{
    int hoverRow = -1;
    bool hideControls = false;
    QFont font;
    QMargins textMargins = QMargins(1, 1, 1, 1);
    Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    Qt::TextElideMode elideMode = Qt::ElideRight;
    // Each name as last cut to the text's width, so that a repaint lays out
    // no name it has cut before; forgotten when the font, mode or width changes.
    QHash<QString, QString> elidedNames;
    // This starts at -1, so the first elidedName call always clears the cache and records the real
    // width.
    int elidedWidth = -1;
    QPersistentModelIndex pressedIndex;
    // Because it is a QPointer, a button deleted between the press and the release reads as null,
    // and the release then counts as no click.
    QPointer<QTKStyleButton> pressedButton;
};

QBaseIconListDelegate::QBaseIconListDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , QTKCheckboxHost(QPoint(5, -1))
    , d(std::make_unique<Private>())
{
}

QBaseIconListDelegate::~QBaseIconListDelegate() = default;

void QBaseIconListDelegate::setSelectTextColor(QColor color) { setSelectedTextColor(color); }
QColor QBaseIconListDelegate::getSelectedBgColor() const { return getSelectedBackgroundColor(); }
QColor QBaseIconListDelegate::getSelectTextColor() const { return getSelectedTextColor(); }
void QBaseIconListDelegate::setHoverRow(int row) { d->hoverRow = row; }
int QBaseIconListDelegate::hoverRow() const { return d->hoverRow; }
void QBaseIconListDelegate::setHideCtrl(bool hide) { d->hideControls = hide; }
bool QBaseIconListDelegate::isHideCtrl() const { return d->hideControls; }
void QBaseIconListDelegate::setFont(const QFont& font)
{
    d->font = font;
    // Names cut under the old font no longer fit, so the cache is emptied. The elide mode setter
    // does the same.
    d->elidedNames.clear();
}

QFont QBaseIconListDelegate::getFont() const { return d->font; }

void QBaseIconListDelegate::setDrawTextMargins(int left, int top, int right, int bottom)
{
    d->textMargins = truncatedMargins(left, top, right, bottom);
}

void QBaseIconListDelegate::setDrawTextMargins(QMargins margins)
{
    setDrawTextMargins(margins.left(), margins.top(), margins.right(), margins.bottom());
}

QMargins QBaseIconListDelegate::drawTextMargins() const { return d->textMargins; }
void QBaseIconListDelegate::setAlignment(Qt::Alignment alignment) { d->alignment = alignment; }
Qt::Alignment QBaseIconListDelegate::getAlignment() const { return d->alignment; }
void QBaseIconListDelegate::setTextElideMode(Qt::TextElideMode mode)
{
    d->elideMode = mode;
    d->elidedNames.clear();
}

Qt::TextElideMode QBaseIconListDelegate::textElideMode() const { return d->elideMode; }
void QBaseIconListDelegate::setIndexPress(const QModelIndex& index) { d->pressedIndex = index; }
QModelIndex QBaseIconListDelegate::getIndexPress() const { return d->pressedIndex; }

QSize QBaseIconListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

void QBaseIconListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    // Every part of the cell is drawn here, over a background that fills it: the
    // style's own item drawing (a text layout a cell) would be painted over.
    QStyleOptionViewItem look(option);
    // The focus flag is removed from the copy that most layers use. DrawItemFrame alone is given
    // the original option, focus flag included.
    look.state &= ~QStyle::State_HasFocus;
    // Paint is const, so the cast is needed to emit. The signal fires on every repaint, before
    // anything is drawn.
    emit const_cast<QBaseIconListDelegate*>(this)->emitPaintIndex(index);

    painter->save();
    DrawBackground(painter, look, index);
    // This inner save keeps any painter changes made while drawing the image from reaching the
    // frame, the text and the controls drawn after it.
    painter->save();
    drawImage(painter, look, index);
    painter->restore();
    DrawItemFrame(painter, option, index);
    DrawTextShadow(painter, look, index);
    drawItemText(painter, look, index);
    drawControl(painter, look, index);
    DrawCheckbox(painter, look, index);
    painter->restore();
}

void QBaseIconListDelegate::DrawBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    QTKViewDrawDelegate::DrawBackground(painter, option, index);
    DrawItemBackground(painter, option, index);
}

void QBaseIconListDelegate::DrawItemBackground(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}

bool QBaseIconListDelegate::isHoverItem(const QModelIndex& index) const
{
    return index.isValid() && index.row() == d->hoverRow;
}

void QBaseIconListDelegate::drawImage(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    QImage image = getDrawImage(option, index);
    drawIndexImage(painter, option, index, image);
    drawMarkImage(painter, option, index);
}

void QBaseIconListDelegate::drawMarkImage(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const QString path = index.data(TK_UI::MarkImageRole).toString();
    if (path.isEmpty())
        return;
    const QImage mark = QTKPictureFile::load(path);
    if (mark.isNull())
        return;
    // The mark is scaled to fit the cell while keeping its aspect ratio, and the result is drawn
    // into the cell's rectangle.
    const QImage scaled = mark.scaled(option.rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter->drawImage(QRectF(option.rect), scaled, QRectF(scaled.rect()));
}

void QBaseIconListDelegate::DrawTextShadow(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    textShadow().draw(painter, option.rect.topLeft());
}

void QBaseIconListDelegate::drawItemText(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
    if (text.isEmpty())
        return;
    // A deleted item never gets the selected text colour, even when it is selected.
    const bool selected = option.state.testFlag(QStyle::State_Selected) && !QTKViewRowData::isDeleted(index);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setFont(d->font);
    // The pen comes from the first of these that applies: the selection colour, then the model's
    // ForegroundRole, then the palette's text colour.
    painter->setPen(selected ? getSelectedTextColor()
                             : foreground.isValid() ? foreground.value<QBrush>().color()
                                                    : option.palette.color(QPalette::Text));
    const QRect textRect = option.rect.marginsRemoved(d->textMargins);
    painter->drawText(textRect, d->alignment, elidedName(text, painter->fontMetrics(), textRect.width()));
    painter->restore();
}

QString QBaseIconListDelegate::elidedName(const QString& text, const QFontMetrics& metrics, int width) const
{
    // The cache is keyed by text alone, so it holds only for one width. A new width, or reaching
    // kElidedNamesKept entries, clears it. For example, cells 100 then 120 wide clear it on the
    // second call, and cells of alternating widths clear it on every call.
    if (width != d->elidedWidth || d->elidedNames.size() >= kElidedNamesKept) {
        d->elidedNames.clear();
        d->elidedWidth = width;
    }
    auto known = d->elidedNames.constFind(text);
    if (known == d->elidedNames.constEnd())
        known = d->elidedNames.insert(text, metrics.elidedText(text, d->elideMode, width));
    return known.value();
}

void QBaseIconListDelegate::drawControl(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    IBaseChunk* chunk = d->hideControls ? nullptr : QTKViewRowData::chunk(index);
    if (!chunk || !chunk->getControlShow())
        return;
    const QDelegateControl* group = controlGroup(index.column());
    // Nothing is drawn when the group paints itself, or when its buttons show only on hover and
    // this row is not the hovered one.
    if (!group || group->customDraw() || (group->hoverShow() && index.row() != d->hoverRow))
        return;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    for (QWidget* widget : group->getDrawWidgetList()) {
        auto* button = qobject_cast<QTKStyleButton*>(widget);
        if (!button || !button->isShow())
            continue;
        // A button marked to follow selection also gets its selected look on the hovered row. Any
        // other button gets it only when the item is selected.
        const bool look = button->getBgHoverFollwSelected() ? selected || index.row() == d->hoverRow : selected;
        paintButton(painter, button, QRect(option.rect.topLeft() + button->getPos(), button->size()), look,
                    QTKViewRowData::columnEnabled(index));
    }
}

void QBaseIconListDelegate::DrawCheckbox(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    IBaseChunk* chunk = QTKViewRowData::chunk(index);
    if (!chunk)
        return;
    const int check = chunk->GetCheck();
    // A stored check of 0 gives Unchecked, 1 gives PartiallyChecked, and any other value gives
    // Checked.
    const Qt::CheckState state = check == 0 ? Qt::Unchecked : check == 1 ? Qt::PartiallyChecked : Qt::Checked;
    drawCheckboxCtrl(painter, checkbox().boxRect(option.rect), state);
}

void QBaseIconListDelegate::drawCheckboxCtrl(QPainter* painter, QRect box, Qt::CheckState state) const
{
    checkbox().draw(painter, box, state == Qt::Unchecked ? 0 : state == Qt::PartiallyChecked ? 1 : 2);
}

bool QBaseIconListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                        const QStyleOptionViewItem& option, const QModelIndex& index)
{
    IBaseChunk* chunk = QTKViewRowData::chunk(index);
    QPoint point;
    // A press counts only on a chunk whose check is enabled, with the delegate's check box turned
    // on, and inside the check box's click rectangle.
    if (chunk && checkboxEnable() && chunk->getCheckEnable() && event->type() == QEvent::MouseButtonPress
        && mousePoint(event, point) && checkbox().clickRect(option.rect).contains(point)) {
        // A checked item asks for 0 and anything else asks for 2, so a partly checked item asks to
        // become checked. The model is not changed here, and returning true ends the event.
        emit emitCheckStateChange(index, chunk->GetCheck() == 2 ? 0 : 2);
        return true;
    }
    return editorControlEvent(event, model, option, index);
}

bool QBaseIconListDelegate::editorControlEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                               const QModelIndex& index)
{
    IBaseChunk* chunk = QTKViewRowData::chunk(index);
    const QDelegateControl* group = chunk && chunk->getControlShow() && !d->hideControls
                                        ? controlGroup(index.column())
                                        : nullptr;
    QPoint point;
    // With no button group, or no point taken from the event, any earlier press is forgotten and
    // the mouse is marked as outside the controls.
    if (!group || !mousePoint(event, point)) {
        d->pressedIndex = QModelIndex();
        setMouseInCtrlRect(false);
        return false;
    }
    setMousePoint(point);

    bool repaint = false;
    bool inControl = false;
    for (QWidget* widget : group->getDrawWidgetList()) {
        auto* button = qobject_cast<QTKStyleButton*>(widget);
        const QRect rect = button ? QRect(option.rect.topLeft() + button->getPos(), button->size()) : QRect();
        // followButton decides whether the event falls on the button, and it may set repaint.
        // Buttons it rejects are skipped.
        if (!button || !followButton(event->type(), button, rect, point, repaint))
            continue;
        inControl = true;
        if (event->type() == QEvent::MouseButtonPress) {
            d->pressedIndex = index;
            d->pressedButton = button;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // A click is one press and one release on the same button of the same item.
            const bool samePress = d->pressedIndex == index && d->pressedButton == button;
            d->pressedIndex = QModelIndex();
            d->pressedButton = nullptr;
            // A click on a disabled column clears the press but neither calls the button nor emits
            // the signal.
            if (samePress && QTKViewRowData::columnEnabled(index)) {
                button->clickWidgt(index);
                emit clickWidgt(index);
            }
        }
        // Only the first button that takes the event handles it, so buttons that overlap never
        // both respond.
        break;
    }
    setMouseInCtrlRect(inControl);
    // The return value is the repaint flag set by followButton, not whether the point lies in a
    // button.
    return repaint;
}
