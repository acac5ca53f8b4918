/*
 * Binds QDialog to the drawing mixin with the given frame kind; exec runs QDialog's own modal
 * loop.
 */
#include "QTKDialog.h"

QTKDialog::QTKDialog(QWidget* parent, dlgType kind)
    : QTKDrawHost<QDialog>(parent, kind)
{
}

int QTKDialog::exec() { return QDialog::exec(); }
