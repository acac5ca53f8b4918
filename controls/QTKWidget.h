#pragma once

#include "QTKDrawHost.h"

#include <QWidget>

// The frameless base of every page and panel.
class QTKWidget : public QTKDrawHost<QWidget>
{
    Q_OBJECT

public:
    explicit QTKWidget(QWidget* parent = nullptr, dlgType kind = DrawFixed);
};
