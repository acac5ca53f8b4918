/*
 * Makes a square PNG thumbnail of an image inside a given folder and names it after the image's
 * base name, or finds one made there before.
 */
#include "QHeadThumbnail.h"

#include "QBoundedImageReader.h"
#include "QFileUtil.h"
#include "QTKProjectPath.h"

#include <QFileInfo>
#include <QImage>

namespace {

// Side, in pixels, of the square thumbnail.
constexpr int kHeadSide = 60;

} // namespace

QString QHeadThumbnail::getHeadThumbnailPath(const QString& imagePath, const QString& folder)
{
    if (imagePath.isEmpty())
        return QString();
    // The name comes from the backup: no separator or reserved character reaches the path.
    QString name = QFileInfo(imagePath).baseName() + QStringLiteral("_head.png");
    QFileUtil::formatFileName(name);
    QString target = folder + QLatin1Char('/') + name;
    QTKProjectPath::formatPath(target);
    const QFileInfo made(target);
    // Something already exists at the target. It is reused only when it is a regular file that is
    // not a link, so a link or a folder there is neither followed nor overwritten.
    if (made.isSymLink() || made.exists())
        return made.isFile() && !made.isSymLink() ? target : QString();
    QImage image = QBoundedImageReader::readOnce(imagePath, QSize());
    if (!QFileUtil::scaleImageForCover(image, QSize(kHeadSide, kHeadSide), Qt::white)
        || !QFileUtil::savePrivateImage(image, target, "PNG"))
        return QString();
    return target;
}
