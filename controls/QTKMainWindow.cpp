/*
 * Binds QMainWindow to the drawing mixin with the given frame kind.
 */
#include "QTKMainWindow.h"

QTKMainWindow::QTKMainWindow(QWidget* parent, dlgType kind)
    : QTKDrawHost<QMainWindow>(parent, kind)
{
}
