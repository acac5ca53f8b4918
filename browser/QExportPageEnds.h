#pragma once

#include "QExportWrite.h"

#include <QByteArray>

// Gives a page already written new ends (its head up to the table, its end
// after it) while its rows stay byte for byte: the page is read only when it
// is a regular file, and only as it was written; the new page is a private new
// file that then takes the page's name, so a full disk leaves the page as it
// was and nothing is written through what holds the name.
class QExportPageEnds
{
public:
    // name is inside folder (AT_FDCWD for a path). 0, or the error.
    static int rewrite(int folder, const QByteArray& name, const QByteArray& oldHead, const QByteArray& oldEnd,
                       const QByteArray& head, const QByteArray& end, const QExportWrite::Function& write);
};
