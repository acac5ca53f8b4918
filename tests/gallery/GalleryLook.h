#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>

class QLabel;
class QWidget;

// What the gallery pages share: the product's colours, the design font,
// pictures from the built resources and the captions over each sample.
namespace GalleryLook {

const QColor kText(57, 57, 57);
const QColor kCaption(153, 153, 153);
const QColor kAccent(39, 130, 225);
const QColor kHover(237, 244, 255);
const QColor kSelected(229, 239, 255);
const QColor kPage(247, 248, 250);

// A picture by its path below the resource folder ("/image/common/btn_check.png").
QString picture(const QString& relative);
QFont designFont(int pixelSize, bool bold = false);
// A label sized to its text, its top left corner at the point.
QLabel* caption(QWidget* parent, const QString& text, int pixelSize, const QColor& color, QPoint at);
// The small grey title over a sample.
QLabel* caption(QWidget* parent, const QString& text, QPoint at);

} // namespace GalleryLook
