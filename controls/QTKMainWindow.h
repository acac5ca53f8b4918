#pragma once

#include "QTKDrawHost.h"

#include <QMainWindow>

// The frameless base of the main window.
class QTKMainWindow : public QTKDrawHost<QMainWindow>
{
    Q_OBJECT

public:
    explicit QTKMainWindow(QWidget* parent = nullptr, dlgType kind = DrawMainFrame);
};
