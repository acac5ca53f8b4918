#pragma once

#include <QEvent>
#include <QMap>
#include <QPoint>

class QDelegateControl;
class QPainter;
class QRect;
class QString;
class QTKStyleButton;

// The in-cell controls of a delegate: the group of each column, and the mouse
// state that the last mouse event left for the next paint.
class QTKDelegateControlHost
{
public:
    // 0 none, 1 hovering a button, 2 pressing one.
    enum MouseState { MouseNone = 0, MouseHover = 1, MousePressed = 2 };

    QTKDelegateControlHost() = default;
    virtual ~QTKDelegateControlHost() = default;

    // Keeps the group under its column, replacing an earlier one; the page owns it.
    bool addButtonWidget(QDelegateControl* group);
    void removeColumnWidget(int column);

    void setMouseState(int state);
    int getMouseState() const;
    // The last mouse position seen, in the view's coordinates.
    void setMousePoint(QPoint point);
    QPoint getMousePoint() const;
    // Whether the last mouse event fell on a check box or a button; the view reads it.
    void setMouseInCtrlRect(bool inside);
    bool mouseInCtrlRect() const;

protected:
    QDelegateControl* controlGroup(int column) const;
    QDelegateControl* firstControlGroup() const;

    // Paints a shown button: the selected look, disabled unless enabled, and
    // hover or pressed while the stored point is on it.
    void paintButton(QPainter* painter, QTKStyleButton* button, const QRect& rect, bool selected,
                     bool enabled) const;
    // One button under a mouse event: off it, it goes back to normal; on it
    // (when shown), a press presses it and a release or a move hovers it.
    // True when the point is on the shown button; repaint is set when the view must repaint.
    bool followButton(QEvent::Type type, QTKStyleButton* button, const QRect& rect, QPoint point, bool& repaint);

    // Shows a button's tool tip where the mouse is; nothing for an empty text.
    static void showToolTip(QEvent* event, const QString& text);
    // The event's position rounded to whole pixels; false for events without one.
    static bool mousePoint(QEvent* event, QPoint& point);

private:
    QMap<int, QDelegateControl*> m_groups;
    int m_mouseState = MouseNone;
    QPoint m_mousePoint;
    bool m_mouseInCtrlRect = false;
};
