#pragma once

#include <QColor>
#include <QString>

#include <string>

// Desktop operations of the media tools: a window that floats above the
// others and lets the mouse through, revealing a file, and starting the
// program at login. Window operations take the widget as void* and do
// nothing for a null widget or one whose window has no native window yet.
class QTKCommonPlatfromApi
{
public:
    QTKCommonPlatfromApi() = default;

    static void setWindowsIgnoresMouse(void* widget);
    // The same with the window's background in the given colour.
    static void setMacTransBackgroundColor(void* widget, QColor color);
    static void showFileInFolder(std::string path);
    // Adds or removes the login entry named after the program's file; a
    // path that does not exist changes nothing.
    static void setAutoStartApp(QString appPath, bool start);
    // The login entry setAutoStartApp writes for appPath.
    static QString autoStartEntryPath(const QString& appPath);
};
