#pragma once

#include <QString>

// The small square picture of a person's avatar that a page shows beside a
// chat: made once in a folder and found there again.
class QHeadThumbnail
{
public:
    QHeadThumbnail() = delete;

    // folder + "/" + the image's base name + "_head.png", the image scaled to
    // cover 60 x 60 on white. A picture made before is taken as it is; a link
    // or anything but a regular file in its place is never followed nor
    // overwritten. Empty for an empty path, an unreadable image or a failed save.
    static QString getHeadThumbnailPath(const QString& imagePath, const QString& folder);
};
