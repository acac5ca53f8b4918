/*
 * Sets the arrow cursor on each enter, then defers to QTKCheckBox.
 */
#include "QTkCheckBoxEx.h"

QTkCheckBoxEx::QTkCheckBoxEx(QWidget* parent)
    : QTKCheckBox(parent)
{
}

void QTkCheckBoxEx::enterEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QTKCheckBox::enterEvent(event);
}
