#pragma once

#include <QString>

class QUrl;
class QWidget;

// What the program asks of the desktop: a file manager showing an item, a
// folder or link opened by its handler, a window kept above the others. One
// seam, so that tests put a recorder in its place and never start a program.
class QPlatformDesktop
{
public:
    virtual ~QPlatformDesktop();

    // The installed desktop, else the real one.
    static QPlatformDesktop& current();
    // Calls go to desktop (not owned) until it is uninstalled with null.
    static void install(QPlatformDesktop* desktop);

    // The file manager shows the item selected; false when none answered.
    virtual bool showItem(const QString& path) = 0;
    virtual bool openUrl(const QUrl& url) = 0;
    virtual void setStaysOnTop(QWidget& window, bool on) = 0;
};
