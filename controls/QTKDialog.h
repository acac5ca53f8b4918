#pragma once

#include "QTKDrawHost.h"

#include <QDialog>

// The frameless base of every dialog.
class QTKDialog : public QTKDrawHost<QDialog>
{
    Q_OBJECT

public:
    explicit QTKDialog(QWidget* parent = nullptr, dlgType kind = DrawFixed);

public slots:
    int exec() override;
};
