#pragma once

#include <QColor>
#include <QString>

// Emphasised words inside translated rich text: a device, app or backup
// name in the accent colour. Names come from devices and backups, so they
// are escaped and always show as the characters they are.
class QRichTextName
{
public:
    static QString accent(const QString& name, const QColor& color = QColor(39, 130, 225));
};
