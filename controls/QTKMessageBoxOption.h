#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPalette>
#include <QString>

// Text colours of a control in its four states.
struct QTKStateColors
{
    QColor normal = Qt::black;
    QColor hover = Qt::black;
    QColor pressed = Qt::black;
    QColor disabled = Qt::black;
};

// The look of a message box: button texts, fonts, colours, band heights,
// margins, spacing and the folder of its pictures. A plain value; the
// application restyles every new box through the box's option callback.
struct QTKMessageBoxOption
{
    // Folder defaults come from the product identity at the time of making.
    QTKMessageBoxOption();

    QString okText;
    QString cancelText;
    QString yesText;
    QString noText;
    QFont buttonFont;
    QTKStateColors buttonTextColors;
    QTKStateColors defaultButtonTextColors;
    QString defaultButtonImage;        // full path of the default button's strip
    int rowInset = 20;                 // between the outer buttons and the frame sides
    int buttonSpacing = 15;
    int buttonMinWidth = 80;           // 0 or less: the width of the picture cell
    QPalette palette;                  // WindowText colours the title, Text the message
    QFont titleFont;
    QFont messageFont;
    int titleBandHeight = 0;
    int bottomBandHeight = 0;
    QMargins margins;                  // the transparent shadow border
    int closeOffsetX = 0;
    int closeOffsetY = 0;
    bool closeEnabled = true;
    bool closeHidden = false;
    int fixedWidth = -1;               // above 0: the box is at least this wide
    int fixedHeight = -1;              // above 0: the box is at least this high
    int iconRaise = 5;                 // the icon is drawn this much above its centre
    QString pictureFolder;
    bool reserved = true;
    bool keepProjectTitle = true;      // an empty title keeps the product name
    int buttonPlacement = 0;           // 0 centred in the button band, 1 at its top, 2 at its bottom
};
