#include "QShowComboBox.h"

QShowComboBox::QShowComboBox(QWidget* parent)
    : QTKSDComboBox(parent)
{
    // The owner decides what is drawn; the item text must not overwrite it.
    disconnect(this, &QComboBox::currentTextChanged, this, &QTKSDComboBox::drawTextChange);
}

void QShowComboBox::setShowText(const QString& text)
{
    // The shown text may be cut short: the tool tip reads it whole.
    setToolTip(text);
    setDrawText(text);
    update();
}
