/*
 * Shared helpers: a resource path for a relative picture, the design font at a pixel size, and
 * captions. The short caption overload fixes 13-pixel text in kCaption.
 */
#include "GalleryLook.h"

#include "QInitCtrlStyle.h"
#include "QTKProjectPath.h"

#include <QLabel>

namespace GalleryLook {

QString picture(const QString& relative) { return QTKProjectPath::getResourcePath(relative); }

QFont designFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("helvetica neue"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel* caption(QWidget* parent, const QString& text, int pixelSize, const QColor& color, QPoint at)
{
    auto* label = new QLabel(text, parent);
    QInitCtrlStyle::InitFont(label, pixelSize, false);
    QInitCtrlStyle::InitPalette(label, color, QPalette::WindowText);
    // Sized after the font is set, so the label fits its text at that size; move sets only the
    // top-left corner.
    label->adjustSize();
    label->move(at);
    return label;
}

QLabel* caption(QWidget* parent, const QString& text, QPoint at) { return caption(parent, text, 13, kCaption, at); }

} // namespace GalleryLook
