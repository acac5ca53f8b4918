#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

// The pictures of the demo devices, drawn with QPainter: photos of made-up scenes, their
// thumbnails, stickers, profile pictures, video frames and a PDF document.
class DemoPictures
{
public:
    enum class Scene { Mountains, Sunset, Lake, City, Cake, Bread, Flowers, Blossom, Harbour };
    // A round little character on a transparent ground, as chat stickers are.
    enum class Sticker { Wave, Love, Thanks, Sleepy };

    static QImage photo(Scene scene, const QString& caption);
    static QImage thumbnail(const QImage& image);
    static QImage sticker(Sticker sticker);
    static QImage avatar(const QString& name, const QColor& colour);
    // One frame of the demo video: a bicycle wheel rolling along a road at sunset.
    static void paintVideoFrame(QImage& frame, int number);

    static QByteArray jpeg(const QImage& image, int quality = 85);
    static QByteArray png(const QImage& image);
    static bool writePdf(const QString& path, const QString& title, const QStringList& lines);
};
