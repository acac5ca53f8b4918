#pragma once

#include "QTKWidget.h"

// Lies over a list and paints its rounded corners and frame; every mouse
// event goes through to the list below.
class QRoundMaskWgt : public QTKWidget
{
    Q_OBJECT

public:
    explicit QRoundMaskWgt(QWidget* parent = nullptr);
};
