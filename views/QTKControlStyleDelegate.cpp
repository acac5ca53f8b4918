/*
 * Lays out, paints and hit-tests the controls inside a cell, row by row. rowSlots is the shared
 * step. It takes the column's control group, drops the controls that the row's record hides and
 * aligns the rest as one block in the cell. Drawing, mouse handling and tool tips all work from
 * that same list, so what is painted is what responds. The control widgets belong to the column's
 * group and are shared by every row; each row's values come from its own attribute record.
 */
#include "QTKControlStyleDelegate.h"

#include "IBaseChunk.h"
#include "QChunkControl.h"
#include "QDelegateControl.h"
#include "QTKStyleButton.h"
#include "QTKViewRowData.h"

#include <QPainter>
#include <QProgressBar>
#include <QStyleOptionProgressBar>

namespace {

// Either flag counts as centred, so AlignVCenter alone also centres the block horizontally.
const Qt::Alignment kControlCentredMask = Qt::AlignHCenter | Qt::AlignVCenter;

QString progressText(const QProgressBar& bar, int value)
{
    const int span = bar.maximum() - bar.minimum();
    // A bar from 0 to 200 at value 50 gives 25%. A span of zero or less gives 0% and avoids the
    // division, and values outside the range are clamped to 0..100.
    const int percent = span > 0 ? qBound(0, qRound(100.0 * (value - bar.minimum()) / span), 100) : 0;
    return QStringLiteral("%1%").arg(percent);
}

} // namespace

QVector<QTKControlStyleDelegate::Slot> QTKControlStyleDelegate::rowSlots(const QModelIndex& index,
                                                                         const QRect& cell) const
{
    QVector<Slot> shown;
    IBaseChunk* chunk = QTKViewRowData::chunk(index);
    // The group is null whenever the row has no chunk.
    const QDelegateControl* group = chunk ? controlGroup(index.column()) : nullptr;
    if (!groupDrawn(group, index))
        return shown;

    QChunkControl* controls = chunk->getChunkControl();
    QVector<Slot> placed;
    int widths = 0;
    for (QWidget* widget : group->getDrawWidgetList()) {
        ControlAttribute* attribute = controls->getControlAttribute(widget);
        if (!attribute || attribute->hidden)
            continue;
        // The sum includes hover-only controls, so the block keeps the same start on every row.
        widths += widget->width();
        placed.append({widget, attribute, QRect()});
    }
    if (placed.isEmpty() || widths == 0)
        return shown;

    // Controls 20, 30 and 20 wide with spacing 4 give a total of 78. In a cell 100 wide, centring
    // gives x = (100 - 78 + 1) / 2 = 11 and right alignment gives x = 23; any other alignment
    // keeps x = 0.
    const int total = widths + (placed.size() - 1) * group->drawSpacing();
    int x = 0;
    if (group->drawAlignment() & kControlCentredMask)
        x = (cell.width() - total + 1) / 2;
    else if (group->drawAlignment() & Qt::AlignRight)
        x = cell.width() - total + 1;

    // A control shown only on the hovered row keeps its share of the width but
    // gives up its place on the other rows.
    for (Slot& slot : placed) {
        if (slot.attribute->hoverOnly && index.row() != hoverRow())
            continue;
        QWidget* widget = slot.widget;
        // Each control is centred vertically: a cell 30 high and a widget 20 high put its top 5
        // pixels below the cell's top.
        slot.rect = QRect(cell.left() + x, cell.top() + (cell.height() - widget->height()) / 2, widget->width(),
                          widget->height());
        const auto* button = qobject_cast<const QTKStyleButton*>(widget);
        if (button && button->getTableViewPosEnable())
            slot.rect.translate(button->getPos());
        shown.append(slot);
        x += widget->width() + group->drawSpacing();
    }
    return shown;
}

void QTKControlStyleDelegate::drawControl(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    // The row's column state is read once; a button is painted enabled only when both this and its
    // own record allow it.
    const bool rowEnabled = QTKViewRowData::columnEnabled(index);
    for (const Slot& slot : rowSlots(index, option.rect)) {
        if (slot.attribute->type == ControlProgress) {
            auto* bar = qobject_cast<QProgressBar*>(slot.widget);
            if (!bar)
                continue;
            QStyleOptionProgressBar progress;
            progress.rect = slot.rect;
            // The bar is always drawn enabled and horizontal, and it takes only the selected flag
            // from the cell, so it matches the row's highlight.
            progress.state = QStyle::State_Enabled | QStyle::State_Horizontal
                             | (option.state & QStyle::State_Selected);
            progress.minimum = bar->minimum();
            progress.maximum = bar->maximum();
            // The value comes from the row's record, not from the shared widget.
            progress.progress = static_cast<int>(slot.attribute->value);
            progress.text = progressText(*bar, progress.progress);
            progress.textVisible = true;
            bar->style()->drawControl(QStyle::CE_ProgressBar, &progress, painter, bar);
        } else if (slot.attribute->type == ControlButton) {
            auto* button = qobject_cast<QTKStyleButton*>(slot.widget);
            if (!button || !button->isShow())
                continue;
            // The row's tag is written into the shared button just before it is painted, so each
            // row paints its own.
            button->setDigitaTag(slot.attribute->digitalTag);
            paintButton(painter, button, slot.rect, buttonSelected(button, option, index),
                        rowEnabled && slot.attribute->enabled);
        }
    }
}

bool QTKControlStyleDelegate::editorControlEvent(QEvent* event, QAbstractItemModel* model,
                                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!index.isValid())
        return false;
    const QVector<Slot> shown = rowSlots(index, option.rect);
    QPoint point;
    // With no controls in the row, or no mouse position in the event, the event goes to the base
    // delegate and the mouse counts as outside any control.
    if (shown.isEmpty() || !mousePoint(event, point)) {
        setMouseInCtrlRect(false);
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    setMousePoint(point);

    bool repaint = false;
    bool inControl = false;
    for (const Slot& slot : shown) {
        auto* button = qobject_cast<QTKStyleButton*>(slot.widget);
        // Only the first button for which followButton returns true takes the event; the loop
        // stops there.
        if (slot.attribute->type != ControlButton || !button
            || !followButton(event->type(), button, slot.rect, point, repaint))
            continue;
        inControl = true;
        if (event->type() == QEvent::MouseButtonRelease) {
            // The delegate's clickWidgt signal is emitted on every release over the button, but
            // the button's own click runs only when the row and the control are enabled.
            if (QTKViewRowData::columnEnabled(index) && slot.attribute->enabled)
                button->clickWidgt(index);
            emit clickWidgt(index);
        } else if (event->type() == QEvent::MouseMove) {
            showToolTip(event, slotToolTip(slot));
        }
        break;
    }
    setMouseInCtrlRect(inControl);
    // The result tells the caller whether to repaint; it does not tell whether a control was hit.
    return repaint;
}

QString QTKControlStyleDelegate::slotToolTip(const Slot& slot)
{
    // An empty tool tip in the row's record falls back to the widget's own tool tip.
    return slot.attribute->toolTip.isEmpty() ? slot.widget->toolTip() : slot.attribute->toolTip;
}

QString QTKControlStyleDelegate::controlToolTip(const QStyleOptionViewItem& option, const QModelIndex& index,
                                                const QPoint& point) const
{
    for (const Slot& slot : rowSlots(index, option.rect)) {
        const auto* button = qobject_cast<const QTKStyleButton*>(slot.widget);
        // Only shown buttons under the point give a tool tip; progress bars never do.
        if (slot.attribute->type == ControlButton && button && button->isShow() && slot.rect.contains(point))
            return slotToolTip(slot);
    }
    return QString();
}
