#pragma once

#include "QTKCheckBox.h"

// A picture check box that shows the arrow cursor over it, for boxes that sit
// inside a text field.
class QTkCheckBoxEx : public QTKCheckBox
{
    Q_OBJECT

public:
    explicit QTkCheckBoxEx(QWidget* parent = nullptr);

protected:
    void enterEvent(QEvent* event) override;
};
