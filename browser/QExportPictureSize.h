#pragma once

#include <QSize>

// The size a picture file declares in its header, for the formats a browser
// shows as they are (JPEG, PNG, GIF, WebP): read from a few bounded reads of
// its first bytes, nothing decoded, so that a picture small enough to be its
// own thumbnail costs no decode.
class QExportPictureSize
{
public:
    // The declared size of the picture open as file, read where it stands
    // without moving its offset; invalid when it is no such picture, or its
    // header does not say.
    static QSize of(int file);
};
