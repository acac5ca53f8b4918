#pragma once

#include <QByteArray>

class QIODevice;

// Whether an SVG draws only what it holds. Qt's SVG renderer loads the file
// an <image> names by its path (a FIFO would block it for good): an SVG from a
// backup may name only its own parts (#id) and pictures written into it
// (data:). A compressed SVG cannot be looked into and is never self-contained.
class QSvgReferences
{
public:
    // The most of an SVG that is looked through; a larger one is refused.
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

    static bool selfContained(const QByteArray& svg);
    // The device's bytes from where it stands, which it is left at.
    static bool selfContained(QIODevice* device);
};
