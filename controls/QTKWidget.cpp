/*
 * Passes the parent and draw kind to QTKDrawHost unchanged.
 */
#include "QTKWidget.h"

QTKWidget::QTKWidget(QWidget* parent, dlgType kind)
    : QTKDrawHost<QWidget>(parent, kind)
{
}
