#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <string>

namespace ravel {

// The device.json of one device folder of the lab.
class DeviceJsonFile
{
public:
    static constexpr const char* kFileName = "device.json";

    explicit DeviceJsonFile(const std::string& deviceFolder);

    bool exists() const;
    // False for a missing or unreadable file or one that is not a JSON object.
    bool read(QJsonObject& object) const;
    // Replaces one key and keeps the rest of the file as it is; written whole or not at all.
    bool setValue(const char* key, const QJsonValue& value) const;
    bool write(const QJsonObject& object) const;

private:
    QString m_path;
};

} // namespace ravel
