/*
 * Paints each table or list cell in layers and routes the mouse to the check box and the in-cell
 * buttons. paint adjusts a copy of the style option: no focus, selection colours in every palette
 * group, and some rows keeping their own text colour. It lets the base class draw, then adds the
 * check cell, the bottom line, the image, the buttons and the rounded row ends, each layer over
 * the ones before. editorEvent deals with the check cell first and hands everything else to
 * editorControlEvent. drawControl, editorControlEvent and controlToolTip all use controlRects, so
 * what is drawn, what is hit and what gets a tip share one layout.
 */
#include "QTKBaseStyleDelegate.h"

#include "IBaseChunk.h"
#include "QBaseImageDraw.h"
#include "QDelegateControl.h"
#include "QTKStyleButton.h"
#include "QTKViewRowData.h"
#include "TKViewRoles.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// This is the gap between the check column's text and the cell's right edge.
constexpr int kCheckTextRightMargin = 5;
// controlRects treats either flag as centring. A group whose alignment has vertical centring has
// its controls centred horizontally too.
const Qt::Alignment kCentredMask = Qt::AlignHCenter | Qt::AlignVCenter;

QColor foregroundColor(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Uses the model's ForegroundRole colour when it gives one, and the palette's text colour
    // otherwise.
    const QVariant brush = index.data(Qt::ForegroundRole);
    return brush.isValid() ? brush.value<QBrush>().color() : option.palette.color(QPalette::Text);
}

void setAllGroups(QPalette& palette, QPalette::ColorRole role, const QColor& color)
{
    // QPalette::All sets the role in the active, inactive and disabled groups, so a selection
    // looks the same when the view loses focus.
    palette.setColor(QPalette::All, role, color);
}

} // namespace

// A value of -1 in hoverRow, checkColumn or imageColumn means no such row or column. In paint, a
// selected background or text colour with alpha 0 means the row keeps its own colour.
struct QTKBaseStyleDelegate::Private
{
    QColor selectedBackground = QColor(254, 202, 113, 255);
    QColor selectedText = QColor(38, 38, 38, 255);
    QColor bottomLine = QColor(28, 28, 28, 255);
    int hoverRow = -1;
    bool drawBottomLine = true;
    int checkColumn = -1;
    int checkTextSpacing = 5;
    int imageColumn = -1;
};

QTKBaseStyleDelegate::QTKBaseStyleDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , QTKCheckboxHost(QPoint(5, -1))
    , d(std::make_unique<Private>())
{
}

QTKBaseStyleDelegate::~QTKBaseStyleDelegate() = default;

void QTKBaseStyleDelegate::setSelectedBackgroundColor(QColor color) { d->selectedBackground = color; }
QColor QTKBaseStyleDelegate::getSelectedBackgroundColor() const { return d->selectedBackground; }
void QTKBaseStyleDelegate::setSelectedTextColor(QColor color) { d->selectedText = color; }
QColor QTKBaseStyleDelegate::getSelectedTextColor() const { return d->selectedText; }
void QTKBaseStyleDelegate::setDrawImageColumn(int column) { d->imageColumn = column; }
int QTKBaseStyleDelegate::getDrawImageColumn() const { return d->imageColumn; }
void QTKBaseStyleDelegate::setBottomLineColor(QColor color) { d->bottomLine = color; }
void QTKBaseStyleDelegate::setDrawBottomLine(bool draw) { d->drawBottomLine = draw; }

void QTKBaseStyleDelegate::setHoverRow(int row)
{
    d->hoverRow = row;
    if (row != -1)
        return;
    QGuiApplication::restoreOverrideCursor();
    // The mouse left the rows: no button keeps the look of one under it.
    setMousePoint(QPoint(-1, -1));
    setMouseInCtrlRect(false);
}

int QTKBaseStyleDelegate::hoverRow() const { return d->hoverRow; }
void QTKBaseStyleDelegate::setCheckInColumn(int column) { d->checkColumn = column; }
int QTKBaseStyleDelegate::checkInColumn() const { return d->checkColumn; }
void QTKBaseStyleDelegate::setCheckTextSpacing(int spacing) { d->checkTextSpacing = spacing; }

void QTKBaseStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    QStyleOptionViewItem look(option);
    // Dropping the focus flag keeps the base class from drawing a focus rectangle in the cell.
    look.state &= ~QStyle::State_HasFocus;
    setAllGroups(look.palette, QPalette::Highlight, getSelectedBackgroundColor());
    setAllGroups(look.palette, QPalette::HighlightedText, getSelectedTextColor());
    if (index.isValid()) {
        const QColor foreground = index.data(Qt::ForegroundRole).value<QBrush>().color();
        // A deleted row and a warning keep their own colour when selected.
        if (QTKViewRowData::isDeleted(index) || index.data(TK_UI::WarningTextRole).toBool())
            setAllGroups(look.palette, QPalette::HighlightedText, foreground);
        // A fully transparent selected background means a selected row keeps its own model
        // background.
        if (getSelectedBackgroundColor().alpha() == 0)
            setAllGroups(look.palette, QPalette::Highlight, index.data(Qt::BackgroundRole).value<QBrush>().color());
        // In the same way, a fully transparent selected text colour keeps the row's foreground.
        if (getSelectedTextColor().alpha() == 0)
            setAllGroups(look.palette, QPalette::HighlightedText, foreground);
    }
    // The later layers go on top in this order. The check cell repaints its whole cell, and the
    // rounded ends cover the line, image and buttons drawn before them.
    QStyledItemDelegate::paint(painter, look, index);
    DrawCheckbox(painter, look, index);
    drawBottomLine(painter, look, index);
    drawImage(painter, look, index);
    drawControl(painter, look, index);
    drawItemRounded(painter, look, index);
    DrawItemFrame(painter, look, index);
}

void QTKBaseStyleDelegate::DrawCheckbox(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (!index.isValid() || index.column() != d->checkColumn)
        return;
    IBaseChunk* chunk = QTKViewRowData::chunk(index);
    if (!chunk)
        return;
    // save and restore keep this cell's font, pen and hints from reaching the layers drawn after
    // it.
    painter->save();
    // The cell is filled again because the base class has already drawn the text there. The box
    // and a narrower text replace it.
    painter->fillRect(option.rect, currtItemBgColor(option, index));
    const QRect box = checkbox().boxRect(option.rect);

    const QVariant font = index.data(Qt::FontRole);
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    // The text starts after the box plus the spacing and ends 5px short of the right edge. With a
    // box at x 5 that is 16 wide and a spacing of 5, it starts at x 26.
    const QRect textRect(QPoint(box.left() + box.width() + d->checkTextSpacing, option.rect.top()),
                         QPoint(option.rect.right() - kCheckTextRightMargin, option.rect.bottom()));
    painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
    // A selected deleted row keeps its own text colour, as it does in paint.
    const bool selected = option.state.testFlag(QStyle::State_Selected) && !QTKViewRowData::isDeleted(index);
    painter->setPen(selected ? getSelectedTextColor() : foregroundColor(option, index));
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    // The text is elided at the right to fit the text width, so a long title ends in an ellipsis.
    const QString text = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                           textRect.width());
    painter->drawText(textRect,
                      alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft | Qt::AlignVCenter,
                      text);
    checkbox().draw(painter, box, chunk->GetCheck());
    painter->restore();
}

bool QTKBaseStyleDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    IBaseChunk* chunk = nullptr;
    QPoint point;
    const bool checkCell = index.isValid() && index.column() == d->checkColumn && checkboxEnable();
    if (checkCell)
        chunk = QTKViewRowData::chunk(index);
    // The event goes to the in-cell buttons when the cell is not a check cell with an enabled box
    // and a checkable chunk. It goes there too when mousePoint gives no point for it.
    if (!chunk || !chunk->getCheckEnable() || !mousePoint(event, point)) {
        setMouseInCtrlRect(false);
        return editorControlEvent(event, model, option, index);
    }

    const QRect clickRect = checkbox().clickRect(option.rect);
    if (event->type() == QEvent::MouseButtonPress && clickRect.contains(point)) {
        // Only a press inside the click rect toggles the box. The new state goes out by signal,
        // and the receiver writes it back to the model.
        emit emitCheckStateChange(index, chunk->GetCheck() == 2 ? 0 : 2);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease)
        return true;
    // Other events record whether the pointer is over the box, then still go on to the buttons.
    setMouseInCtrlRect(clickRect.contains(point));
    return editorControlEvent(event, model, option, index);
}

QVector<QRect> QTKBaseStyleDelegate::controlRects(const QDelegateControl* group, const QRect& cell) const
{
    const QList<QWidget*> widgets = group->getDrawWidgetList();
    // The total width is the widgets' widths plus one spacing between each pair: two 20px buttons
    // with spacing 4 give 44.
    int total = group->drawSpacing() * (widgets.size() - 1);
    for (const QWidget* widget : widgets)
        total += widget->width();

    int x = 0;
    // In a 100px cell those 44px start at 28 when centred, at 56 when right aligned and at 0
    // otherwise. When centred, the second button then starts at 52.
    if (group->drawAlignment() & kCentredMask)
        x = (cell.width() - total) / 2;
    else if (group->drawAlignment() & Qt::AlignRight)
        x = cell.width() - total;

    QVector<QRect> rects;
    for (const QWidget* widget : widgets) {
        // Each widget is centred vertically on its own height. A button that asks for it is then
        // shifted by its own offset.
        QRect rect(cell.left() + x, cell.top() + (cell.height() - widget->height()) / 2, widget->width(),
                   widget->height());
        const auto* button = qobject_cast<const QTKStyleButton*>(widget);
        if (button && button->getTableViewPosEnable())
            rect.translate(button->getPos());
        rects.append(rect);
        x += widget->width() + group->drawSpacing();
    }
    return rects;
}

bool QTKBaseStyleDelegate::buttonSelected(const QTKStyleButton* button, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    if (button->getBgHoverFollwSelected())
        return selected || index.row() == d->hoverRow;
    return selected;
}

bool QTKBaseStyleDelegate::groupDrawn(const QDelegateControl* group, const QModelIndex& index) const
{
    return group && !group->customDraw() && (!group->hoverShow() || index.row() == d->hoverRow)
           && group->count() > 0;
}

void QTKBaseStyleDelegate::drawControl(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    const QDelegateControl* group = controlGroup(index.column());
    if (!groupDrawn(group, index))
        return;
    const QVector<QRect> rects = controlRects(group, option.rect);
    const QList<QWidget*> widgets = group->getDrawWidgetList();
    // Index i pairs each widget with its rect. Widgets that are not shown buttons keep their slot
    // but are not painted.
    for (int i = 0; i < widgets.size(); ++i) {
        auto* button = qobject_cast<QTKStyleButton*>(widgets.at(i));
        if (button && button->isShow())
            paintButton(painter, button, rects.at(i), buttonSelected(button, option, index),
                        QTKViewRowData::columnEnabled(index));
    }
}

bool QTKBaseStyleDelegate::editorControlEvent(QEvent* event, QAbstractItemModel* model,
                                              const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QDelegateControl* group = controlGroup(index.column());
    QPoint point;
    // Without a group, or when the event gives no point, the base class handles the event.
    if (!group || !mousePoint(event, point)) {
        setMouseInCtrlRect(false);
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    setMousePoint(point);
    // An empty group handles nothing and returns false.
    if (group->count() == 0) {
        setMouseInCtrlRect(false);
        return false;
    }

    bool repaint = false;
    bool inControl = false;
    const QVector<QRect> rects = controlRects(group, option.rect);
    const QList<QWidget*> widgets = group->getDrawWidgetList();
    for (int i = 0; i < widgets.size(); ++i) {
        auto* button = qobject_cast<QTKStyleButton*>(widgets.at(i));
        // followButton decides for each button whether it takes the event at point, and it may
        // raise repaint. Only the buttons it accepts act below.
        if (!button || !followButton(event->type(), button, rects.at(i), point, repaint))
            continue;
        inControl = true;
        if (event->type() == QEvent::MouseButtonRelease) {
            // In a disabled column the clickWidgt signal is still emitted, but the button's own
            // click is skipped.
            if (QTKViewRowData::columnEnabled(index))
                button->clickWidgt(index);
            emit clickWidgt(index);
        } else if (event->type() == QEvent::MouseMove) {
            showToolTip(event, button->toolTip());
        }
    }
    setMouseInCtrlRect(inControl);
    // The return value says whether a repaint was asked for, not whether a button was hit.
    return repaint;
}

QString QTKBaseStyleDelegate::controlToolTip(const QStyleOptionViewItem& option, const QModelIndex& index,
                                             const QPoint& point) const
{
    const QDelegateControl* group = controlGroup(index.column());
    if (!groupDrawn(group, index))
        return QString();
    // Uses the same layout and the same drawn-or-not test as drawControl, so a tip belongs to a
    // button that is actually on screen.
    const QVector<QRect> rects = controlRects(group, option.rect);
    const QList<QWidget*> widgets = group->getDrawWidgetList();
    for (int i = 0; i < widgets.size(); ++i) {
        const auto* button = qobject_cast<const QTKStyleButton*>(widgets.at(i));
        if (button && button->isShow() && rects.at(i).contains(point))
            return button->toolTip();
    }
    return QString();
}

bool QTKBaseStyleDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    // Only tool-tip events on a valid index look for a button. An empty result falls back to the
    // base class's cell tip.
    const QString tip =
        event->type() == QEvent::ToolTip && index.isValid() ? controlToolTip(option, index, event->pos()) : QString();
    if (tip.isEmpty())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

void QTKBaseStyleDelegate::drawBottomLine(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const
{
    if (!d->drawBottomLine)
        return;
    // The line is as many logical pixels high as the rounded device pixel ratio, and at least 1. A
    // ratio of 1.5 rounds to 2, so the line covers the cell's two bottom rows.
    const int ratio = qMax(1, qRound(painter->device()->devicePixelRatioF()));
    const QRect& cell = option.rect;
    painter->fillRect(QRect(QPoint(cell.left(), cell.bottom() + 1 - ratio), cell.bottomRight()), d->bottomLine);
}

void QTKBaseStyleDelegate::drawImage(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    if (!index.isValid() || index.column() != getDrawImageColumn())
        return;
    QImage image = getDrawImage(option, index);
    // Nothing is drawn when getDrawImage gives a null image.
    if (!image.isNull())
        drawIndexImage(painter, option, index, image);
}

void QTKBaseStyleDelegate::drawItemRounded(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    const QTKDrawViewRoundedInfo rounded = getDrawRoundedInfo();
    const int r = rounded.radius;
    // Nothing is drawn when there is no radius, or when the index is invalid or has no model.
    // Middle columns never get corners.
    if (r <= 0 || !index.isValid() || !index.model())
        return;
    const int columns = index.model()->columnCount(index.parent());
    const bool first = index.column() == 0;
    const bool last = index.column() == columns - 1;
    if (!first && !last)
        return;

    QImage corners = roundedFrameImage(r, 0, Qt::transparent, rounded.cornerColor, Qt::transparent, false);
    const QRect& cell = option.rect;
    if (columns == 1) {
        // A table with a single column has the whole corner picture drawn over the cell.
        QBaseImageDraw::drawBtnImageBg(*painter, cell, corners, true);
        return;
    }
    // One third of the picture holds the two corners of a side.
    const int third = corners.width() / 3;
    // The first column takes the left third of the picture and the last column takes the right
    // third. In a 30px-wide picture that is x 0..9 or x 20..29.
    QImage side = corners.copy(first ? 0 : corners.width() - third, 0, third, corners.height());
    // The copy is given the picture's device pixel ratio, so the strip keeps the picture's scale.
    side.setDevicePixelRatio(corners.devicePixelRatio());
    // The strip is r wide at the cell's left or right edge and as tall as the cell.
    const QRect strip = first ? QRect(cell.left(), cell.top(), r, cell.height())
                              : QRect(cell.right() + 1 - r, cell.top(), r, cell.height());
    QBaseImageDraw::drawBtnImageBg(*painter, strip, side, true);
}

void QTKBaseStyleDelegate::DrawItemFrame(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}
