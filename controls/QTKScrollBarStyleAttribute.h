#pragma once

#include <QColor>
#include <QImage>

// Every setting of the thin, rounded scroll bar look; copied whole between a
// bar and its style.
struct QTKScrollBarStyleAttribute
{
    QColor grooveColor{240, 240, 240};
    QColor grooveHoverColor{149, 149, 153};
    QImage backgroundImage;
    int extent = 11;
    bool alwaysHoverLook = false;
    QColor lineButtonColor{240, 240, 240};
    QColor reservedColor1{111, 115, 123};
    QColor reservedColor2{89, 90, 93};
    QColor reservedColor3{124, 125, 128};
    QColor reservedColor4{240, 240, 240};
    int reservedFlag = 1;
    QColor handleColor{96, 96, 96};
    QColor handlePressedColor{96, 96, 96};
    QColor handleHoverColor{96, 96, 96};
    int handleMargin = 0;
    // Negative: half the bar's thickness, which draws a capsule.
    int radius = -1;
};
