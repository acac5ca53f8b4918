/*
 * A check box that paints and sizes itself through the picture-drawing base once pictures are set,
 * and through Qt's own check box before that.
 */
#include "QTKCheckBox.h"

// The drawing base gets this widget and BoxTriState.
QTKCheckBox::QTKCheckBox(QWidget* parent)
    : QCheckBox(parent)
    , QTKBaseBoxDraw(this, BoxTriState)
{
}

void QTKCheckBox::setCheckImage(const QString& checked, const QString& unchecked, const QString& partial,
                                bool hasDisabledCell)
{
    QTKBaseBoxDraw::setCheckImage(checked, unchecked, partial, false, hasDisabledCell);
}

void QTKCheckBox::setCheckImage(QImage* checked, QImage* unchecked, QImage* partial, bool hasDisabledCell, bool copy)
{
    QTKBaseBoxDraw::setCheckImage(checked, unchecked, partial, false, hasDisabledCell, copy);
}

// Picture sizing applies only after pictures are set; before that Qt sizes the box.
void QTKCheckBox::adjustSize()
{
    if (isCustomDraw())
        QTKBaseBoxDraw::adjustSize();
    else
        QCheckBox::adjustSize();
}

void QTKCheckBox::paintEvent(QPaintEvent* event)
{
    if (isCustomDraw())
        QTKBaseBoxDraw::paintEvent(event);
    else
        QCheckBox::paintEvent(event);
}

// The whole widget is the hit area; releasing outside it still cancels the click.
bool QTKCheckBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}
