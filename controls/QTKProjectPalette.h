#pragma once

#include <QColor>

// The seven colours that the windows of one product share, set once at start-up.
struct QTKProjectPalette
{
    QColor textColor = QColor(0, 0, 0);        // window text and ordinary labels
    QColor backColor = QColor(0, 0, 0);
    QColor normalColor = QColor(0, 0, 0);
    QColor accentColor = QColor(0, 0, 255);
    QColor warningColor = QColor(255, 0, 0);
    QColor titleColor = QColor(0, 0, 0);       // titles of dialogs
    QColor hintColor = QColor(0, 0, 0);        // hints under titles
};
