#pragma once

#include "QTKProjectPath.h"

#include <QFile>
#include <QString>

// The settings file the main window reads, in the temporary home of the test.
inline QString shellSettingsFile()
{
    // Named outright: the product name ends with the window that set it.
    return QTKProjectPath::getAppDataPath(QStringLiteral("Corvane Parlowe")) + QStringLiteral("/ProjectDatas.xml");
}

// Stores the keys given as XML of the section COMMON; with English as the
// interface language unless they name one, so that tests read the same texts
// whatever the system language is.
inline bool storeShellSettings(const QByteArray& common = QByteArray())
{
    QFile file(shellSettingsFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray language =
        common.contains("sc_display_language") ? QByteArray() : QByteArray("<sc_display_language>English</sc_display_language>");
    file.write("<?xml version=\"1.0\"?>\n<Root_Item><COMMON>" + language + common + "</COMMON></Root_Item>\n");
    return true;
}
