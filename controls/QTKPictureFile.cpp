#include "QTKPictureFile.h"

#include <QFile>

QImage QTKPictureFile::load(const QString& path)
{
    QImage image;
    if (QFile::exists(path) && image.load(path))
        image.setDevicePixelRatio(kPictureRatio);
    return image;
}

QImage* QTKPictureFile::loadNew(const QString& path)
{
    if (!QFile::exists(path))
        return nullptr;
    auto* image = new QImage(path);
    image->setDevicePixelRatio(kPictureRatio);
    return image;
}
