#pragma once

#include <QHash>
#include <QString>

// The process-wide table from a device's product type (the model identifier a
// backup stores, e.g. "iPhone14,5") to its marketing name, read from the
// resource file "devicetypes.xml".
class QIDeviceTypeParser
{
public:
    static constexpr const char* kFileName = "devicetypes.xml";

    // Made on first use and kept for the life of the process.
    static QIDeviceTypeParser* iDeviceTypeParser();

    // Replaces the table with the file's entries; a missing or unreadable file
    // leaves the table as it was.
    void parserFile(QString path);
    // The name of a known type, else the type itself.
    QString typeToName(const QString& type) const;

private:
    QIDeviceTypeParser() = default;

    QHash<QString, QString> m_typeNames;
};
