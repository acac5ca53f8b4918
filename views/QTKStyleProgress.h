#pragma once

#include <QProgressBar>

// A progress bar drawn inside a cell; the delegates read its range and paint
// the row's value with its style.
class QTKStyleProgress : public QProgressBar
{
public:
    using QProgressBar::QProgressBar;
};
