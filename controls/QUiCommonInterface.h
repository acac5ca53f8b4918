#pragma once

#include <QString>

#include <string>

class QWidget;

// Clocks, sleeping, revealing files, the system version and window helpers.
class QUiCommonInterface
{
public:
    QUiCommonInterface() = default;

    // Microseconds of a monotonic clock.
    static unsigned long long getSystemTime();
    // Microseconds since the epoch.
    static unsigned long long getDateTime();
    static void Sleep(long long microseconds);

    // Opens the file manager on the folder of path with the item selected, or,
    // when no file manager answers, the folder alone.
    static void showFileInFolder(std::string path);
    static void shutdownComputer();
    static void sleepComputer();
    static QString SystemVersionInfo();
    static void clearFolder(const QString& path, bool removeSelf);
    static bool getDiskSpace(QString path, unsigned long long& total, unsigned long long& free);
    static void setWindowTopHint(QWidget& widget, bool on);
};
