#pragma once

#include <QColor>
#include <QImage>

// Every setting of the menu look; copied whole between a menu and its style.
struct QTKMenuStyleAttribute
{
    QImage backgroundImage;
    int frameWidth = 3;
    QColor frameColor{225, 225, 225};
    QColor areaColor{225, 225, 225};
    QColor itemColor{225, 225, 225};
    QColor itemTextColor = Qt::black;
    QColor itemSelectColor{144, 200, 246};
    QColor itemTextSelectColor = Qt::white;
    QColor itemEabledColor{225, 225, 225};
    QColor itemTextEabledColor{109, 109, 109};
    QColor separatorColor{0, 223, 223};
    QImage radioImage;
    QImage uncheckedImage;
    QImage checkedImage;
    int smallIconSize = 15;
    // Fixed row sizes when 1 or more; otherwise the base style's sizes.
    int itemWidth = -1;
    int itemHeight = -1;
    int frameRadius = 0;
    int itemRadius = 0;
    int separatorItemHeight = -1;
    int menuHMargin = 0;
};
