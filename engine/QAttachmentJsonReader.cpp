/*
 * Each reader first parses the content with readObject, which also checks the identifier, then
 * reads its own keys. Outputs are written only after that check passes, so when a reader returns
 * false the caller's values are unchanged.
 */
#include "QAttachmentJsonReader.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

const char kIdentifierKey[] = "identifier";
const char kIdentifier[] = "RavelChatData";

bool readObject(const std::string& content, QJsonObject& object)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(content));
    if (!document.isObject())
        return false;
    object = document.object();
    const QJsonValue identifier = object.value(QLatin1String(kIdentifierKey));
    return identifier.isString() && identifier.toString() == QLatin1String(kIdentifier);
}

std::string textOf(const QJsonObject& object, const char* key)
{
    const QString text = object.value(QLatin1String(key)).toString();
    // A missing or non-string value already gives an empty QString from toString. The literal text
    // "null" is treated as empty as well.
    return text == QLatin1String("null") ? std::string() : text.toStdString();
}

} // namespace

bool QAttachmentJsonReader::readCall(const std::string& content, long long& durationMs)
{
    QJsonObject object;
    if (!readObject(content, object))
        return false;
    // A length no 64-bit count can hold is no length.
    const double duration = object.value(QLatin1String("duration")).toDouble(0);
    // 9.0e18 lies below the largest long long (about 9.22e18), so the cast is defined. Infinity
    // and NaN fail the comparison and give 0.
    durationMs = std::fabs(duration) < 9.0e18 ? static_cast<long long>(duration) : 0;
    return true;
}

bool QAttachmentJsonReader::readContact(const std::string& content, std::string& name, std::string& number,
                                        std::string& icon)
{
    QJsonObject object;
    if (!readObject(content, object))
        return false;
    name = textOf(object, "contactName");
    number = textOf(object, "contactNumber");
    icon = textOf(object, "icon");
    return true;
}

bool QAttachmentJsonReader::readLocation(const std::string& content, std::string& text)
{
    QJsonObject object;
    if (!readObject(content, object))
        return false;
    // Unlike the contact fields, the literal "null" is not cleared here.
    text = object.value(QLatin1String("text")).toString().toStdString();
    text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
    return true;
}
