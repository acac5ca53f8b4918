/*
 * Keeps registered images in a hash under ids counted up from 1. Removing an image or calling
 * clear does not reset the counter, so a freed id is not handed out again.
 */
#include "QTKViewImageRegistry.h"

QTKViewImageRegistry::QTKViewImageRegistry(QObject* parent)
    : QObject(parent)
{
}

quint64 QTKViewImageRegistry::addImage(const QImage& image)
{
    // The pre-increment makes the first id 1, so 0 is left unused.
    m_images.insert(++m_lastId, image);
    return m_lastId;
}

bool QTKViewImageRegistry::replaceImage(quint64 id, const QImage& image)
{
    const auto found = m_images.find(id);
    if (found == m_images.end())
        return false;
    *found = image;
    return true;
}

void QTKViewImageRegistry::removeImage(quint64 id) { m_images.remove(id); }

void QTKViewImageRegistry::clear() { m_images.clear(); }

QImage QTKViewImageRegistry::image(quint64 id) const { return m_images.value(id); }

QString QTKViewImageRegistry::sourceText(quint64 id)
{
    // Gives lowercase hex with no padding, e.g. id 255 gives "0xff".
    return QStringLiteral("0x") + QString::number(id, 16);
}
