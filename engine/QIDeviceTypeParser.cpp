/*
 * Loads a process-wide table from device product type to display name out of an XML file, then
 * answers lookups from it and falls back to the type text itself.
 */
#include "QIDeviceTypeParser.h"

#include <QDomDocument>
#include <QFileInfo>

#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"

QIDeviceTypeParser* QIDeviceTypeParser::iDeviceTypeParser()
{
    // Function-local static: it is made once on first call, which is thread-safe from C++11 on,
    // and is never deleted.
    static QIDeviceTypeParser* instance = new QIDeviceTypeParser;
    return instance;
}

void QIDeviceTypeParser::parserFile(QString path)
{
    QTKProjectPath::formatPath(path);
    if (!QFileInfo::exists(path))
        return;
    QDomDocument document;
    if (!QTKProjectSetting::isValidFile(path, document))
        return;
    // Cleared only after the file proved valid, so a bad file keeps the old table. A device
    // missing its name or its type is skipped, and a repeated type keeps the last name read.
    m_typeNames.clear();
    // Each child of the root is one device, whatever its tag.
    const QDomNodeList devices = document.documentElement().childNodes();
    for (int i = 0; i < devices.count(); ++i) {
        const QDomElement name = devices.at(i).firstChildElement(QStringLiteral("name"));
        const QDomElement type = devices.at(i).firstChildElement(QStringLiteral("type"));
        if (!name.isNull() && !type.isNull())
            m_typeNames.insert(type.text(), name.text());
    }
}

QString QIDeviceTypeParser::typeToName(const QString& type) const
{
    if (type.isEmpty())
        return QString();
    return m_typeNames.value(type, type);
}
