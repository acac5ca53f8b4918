#pragma once

#include <QObject>
#include <QRegion>

class QWidget;

// Frameless windows are drawn translucent, with rounded corners and soft
// edges. Without a compositing manager (plain X11 window managers, VNC,
// remote desktops) their transparent parts show black, so there a window is
// made opaque and cut to its drawn shape by a mask instead. Decided when the
// filter is installed and again whenever a window is shown.
class QTKTranslucentFallback : public QObject
{
    Q_OBJECT

public:
    // Filters every window of the application from now on.
    static void install();

    // True when the desktop blends translucent windows. PARLOWE_COMPOSITING=0
    // or 1 overrides what the display reports.
    static bool isCompositingActive();

    // The part of the window its own painting covers (alpha of one half or more).
    static QRegion paintedRegion(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit QTKTranslucentFallback(QObject* parent);
    void fitWindow(QWidget* window, bool composited);
    void cutToShape(QWidget* window);
};
