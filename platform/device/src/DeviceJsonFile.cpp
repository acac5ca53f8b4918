/*
 * Reads and rewrites the device.json of one device folder. Writes go through QSaveFile, so the
 * file on disk holds either its old or its new content, and setValue rereads the file just before
 * changing one key.
 */
#include "DeviceJsonFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace ravel {

namespace {
constexpr qint64 kMaxFileSize = 1 << 20;
}

DeviceJsonFile::DeviceJsonFile(const std::string& deviceFolder)
    : m_path(QDir(QString::fromStdString(deviceFolder)).filePath(QLatin1String(kFileName)))
{
}

bool DeviceJsonFile::exists() const
{
    return QFile::exists(m_path);
}

bool DeviceJsonFile::read(QJsonObject& object) const
{
    QFile file(m_path);
    // A file over 1 MiB is refused before anything is read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    object = document.object();
    return true;
}

bool DeviceJsonFile::setValue(const char* key, const QJsonValue& value) const
{
    QJsonObject object;
    // A missing or unreadable file is left as it is, so setValue never creates device.json.
    if (!read(object))
        return false;
    // An undefined value removes the key instead of storing it.
    if (value.isUndefined())
        object.remove(QLatin1String(key));
    else
        object.insert(QLatin1String(key), value);
    return write(object);
}

bool DeviceJsonFile::write(const QJsonObject& object) const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    return file.commit();
}

} // namespace ravel
