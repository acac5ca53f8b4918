#pragma once

#include <QImage>
#include <QString>

// Loads the program's pictures, which are stored at twice their displayed size.
// A picture in use is decoded once and shared by every widget that shows it:
// a page's background decodes to several MB and many pages show the same one.
class QTKPictureFile
{
public:
    static constexpr qreal kPictureRatio = 2.0;

    // A picture at the ratio, or a null image when the file is missing or
    // does not decode.
    static QImage load(const QString& path);
    // A new picture at the ratio, or null when the file is missing; an
    // existing file that does not decode gives a null image.
    static QImage* loadNew(const QString& path);
};
