#pragma once

#include <QPoint>

class QWidget;

// Native window operations behind plain static calls. Positions handed in and
// out follow the desktop convention of the window code: the origin is the
// bottom-left corner of the main screen and y grows upwards.
class TkMacosInterface
{
public:
    TkMacosInterface() = default;

    static QPoint getGlobalPos();
    static QPoint getWindowPos(QWidget* widget);
    static void showMinimize(QWidget* widget);
    static void setWgtGeometry(QWidget* widget, int x, int y, int w, int h);
    // Keeps a window above its owner window and moving with it.
    static void setWgtTopLevel(QWidget* widget);
    static void hideDock();
    // UTF-32 text of a UTF-8 string, valid until the next call on this thread;
    // null for text that is no valid UTF-8.
    static const char* ConvertCharToUtft32(char* utf8);
};
