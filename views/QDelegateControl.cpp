/*
 * Holds one column's in-cell widgets in the order they were added, together with the layout
 * settings the delegate reads, all in a private record. The summed width is updated as widgets are
 * added. Only refreshAllWidgetWidth recomputes it, so a widget resized after adding leaves the sum
 * stale until that call.
 */
#include "QDelegateControl.h"

#include "QTKStyleButton.h"
#include "QTKStyleProgress.h"

struct QDelegateControl::Private
{
    explicit Private(int groupColumn) : column(groupColumn) {}

    QList<QWidget*> widgets;
    // The column these controls are drawn in, fixed at construction.
    int column;
    Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    int spacing = 0;
    int drawWidth = 0;
    int drawHeight = 0;
    int totalWidth = 0;
    // Until setHoverShow(false) is called, the controls appear on the hovered row only.
    bool hoverOnly = true;
    bool customDraw = false;
    int leftOffset = 0;
};

QDelegateControl::QDelegateControl(int column)
    : d(std::make_unique<Private>(column))
{
}

QDelegateControl::~QDelegateControl() = default;

bool QDelegateControl::append(QWidget* widget)
{
    // A null entry would reach every paint and mouse event of the column.
    if (!widget)
        return false;
    d->widgets.append(widget);
    // Counts the width at the time of adding: two 24-wide buttons give 48, and spacing is not
    // included.
    d->totalWidth += widget->width();
    return true;
}

bool QDelegateControl::addButton(QTKStyleButton* button) { return append(button); }
bool QDelegateControl::addProgress(QTKStyleProgress* progress) { return append(progress); }
QList<QWidget*> QDelegateControl::getDrawWidgetList() const { return d->widgets; }
int QDelegateControl::count() const { return d->widgets.size(); }
// QList::value returns null for an out-of-range index instead of failing.
QWidget* QDelegateControl::widgetFromIndex(int index) const { return d->widgets.value(index); }
int QDelegateControl::column() const { return d->column; }
void QDelegateControl::setDrawAlignment(Qt::Alignment alignment) { d->alignment = alignment; }
Qt::Alignment QDelegateControl::drawAlignment() const { return d->alignment; }
void QDelegateControl::setDrawSpacing(int spacing) { d->spacing = spacing; }
int QDelegateControl::drawSpacing() const { return d->spacing; }
void QDelegateControl::setDrawWidth(int width) { d->drawWidth = width; }
int QDelegateControl::drawWidth() const { return d->drawWidth; }
void QDelegateControl::setDrawHeight(int height) { d->drawHeight = height; }
int QDelegateControl::drawHeight() const { return d->drawHeight; }
int QDelegateControl::allWidgetWidth() const { return d->totalWidth; }

void QDelegateControl::refreshAllWidgetWidth()
{
    // Resets the sum, then adds up each widget's current width.
    d->totalWidth = 0;
    for (QWidget* widget : qAsConst(d->widgets))
        d->totalWidth += widget->width();
}

void QDelegateControl::setHoverShow(bool hoverOnly) { d->hoverOnly = hoverOnly; }
bool QDelegateControl::hoverShow() const { return d->hoverOnly; }
void QDelegateControl::setCustomDraw(bool custom) { d->customDraw = custom; }
bool QDelegateControl::customDraw() const { return d->customDraw; }
void QDelegateControl::setCtrlLeftOffset(int offset) { d->leftOffset = offset; }
int QDelegateControl::getCtrlLeftOffset() const { return d->leftOffset; }
