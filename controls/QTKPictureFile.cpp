#include "QTKPictureFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace {

struct SharedPicture
{
    QDateTime modified;
    qint64 size = 0;
    QImage image;
};

// Pictures still shown somewhere; one no widget holds any more is let go, so
// the cache never holds more than the widgets do.
class SharedPictures
{
public:
    QImage load(const QFileInfo& file)
    {
        QMutexLocker lock(&m_mutex);
        dropUnused();
        const QString path = file.absoluteFilePath();
        const auto found = m_pictures.constFind(path);
        // A file written anew under the same name is decoded anew.
        if (found != m_pictures.constEnd() && found->modified == file.lastModified() && found->size == file.size())
            return found->image;
        QImage image;
        if (!image.load(path))
            return QImage();
        image.setDevicePixelRatio(QTKPictureFile::kPictureRatio);
        m_pictures.insert(path, SharedPicture{file.lastModified(), file.size(), image});
        return image;
    }

private:
    void dropUnused()
    {
        for (auto it = m_pictures.begin(); it != m_pictures.end();)
            it = it->image.isDetached() ? m_pictures.erase(it) : std::next(it);
    }

    QMutex m_mutex;
    QHash<QString, SharedPicture> m_pictures;
};

SharedPictures& sharedPictures()
{
    static SharedPictures pictures;
    return pictures;
}

} // namespace

QImage QTKPictureFile::load(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return QImage();
    return sharedPictures().load(file);
}

QImage* QTKPictureFile::loadNew(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).exists())
        return nullptr;
    return new QImage(load(path));
}
