#pragma once

#include "QAppFileNode.h"

#include <QString>

#include <string>

// The pictures that stand for an app's files before their own is shown: an icon
// per file extension (also used for document attachments) and a default picture
// per media kind. Both tables are built once per process, from the resource folder.
class QAppFilePictures
{
public:
    QAppFilePictures() = delete;

    // The icon of an extension, in any letter case; the "unknown" icon for an
    // extension not in the table; empty when there is no resource folder.
    static QString getFileThumbnailPath(const QString& extension);
    // The default picture of images, stickers, videos and audio; empty for other kinds.
    static std::string defaultPicture(QAppFileNode::appFileType kind);
};
