#pragma once

// JPEG photos stored on their side, as cameras write them.

#include <QByteArray>

// jpeg with an EXIF segment (one TIFF entry: Orientation = 6) after its start
// marker: shown turned a quarter clockwise, its stored left side on top.
inline QByteArray withExifOrientation6(const QByteArray& jpeg)
{
    const QByteArray exif = QByteArray::fromHex("ffe100224578696600004d4d002a00000008"
                                                "000101120003000000010006000000000000");
    return jpeg.left(2) + exif + jpeg.mid(2);
}
