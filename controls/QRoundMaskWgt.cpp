/*
 * Builds a mouse-transparent overlay painted with the list mask picture from the resources.
 */
#include "QRoundMaskWgt.h"

#include "QTKProjectPath.h"

QRoundMaskWgt::QRoundMaskWgt(QWidget* parent)
    : QTKWidget(parent, DrawFixed)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setBackgroundImage(QTKProjectPath::getResourcePath() + QStringLiteral("/image/MainWgt/mask_list.png"), true);
}
