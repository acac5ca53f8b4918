/*
 * Holds the control group of each column of a delegate, plus the mouse state, point and in-control
 * flag that event handling leaves for the next paint. On a mouse event, mousePoint pulls out the
 * position and followButton updates both the host's mouse state and the button's own state.
 * paintButton later reads the stored point and that button state to choose the hover or sunken
 * look. Groups are keyed by column, so each column holds at most one group.
 */
#include "QTKDelegateControlHost.h"

#include "QDelegateControl.h"
#include "QTKStyleButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

namespace {

// Every painted button's style option gets this icon size.
const QSize kButtonIconSize(19, 17);

} // namespace

bool QTKDelegateControlHost::addButtonWidget(QDelegateControl* group)
{
    if (!group)
        return false;
    // QMap::insert replaces a group already stored under that column; the old one is only dropped
    // from the map, never deleted here.
    m_groups.insert(group->column(), group);
    return true;
}

void QTKDelegateControlHost::removeColumnWidget(int column) { m_groups.remove(column); }
void QTKDelegateControlHost::setMouseState(int state) { m_mouseState = state; }
int QTKDelegateControlHost::getMouseState() const { return m_mouseState; }
void QTKDelegateControlHost::setMousePoint(QPoint point) { m_mousePoint = point; }
QPoint QTKDelegateControlHost::getMousePoint() const { return m_mousePoint; }
void QTKDelegateControlHost::setMouseInCtrlRect(bool inside) { m_mouseInCtrlRect = inside; }
bool QTKDelegateControlHost::mouseInCtrlRect() const { return m_mouseInCtrlRect; }
QDelegateControl* QTKDelegateControlHost::controlGroup(int column) const { return m_groups.value(column); }

QDelegateControl* QTKDelegateControlHost::firstControlGroup() const
{
    // Returns the group with the lowest column key; the guard is needed because first() on an
    // empty map is undefined.
    return m_groups.isEmpty() ? nullptr : m_groups.first();
}

void QTKDelegateControlHost::paintButton(QPainter* painter, QTKStyleButton* button, const QRect& rect,
                                         bool selected, bool enabled) const
{
    // The background picture is set before drawing, so the style paints the selected or normal
    // image.
    button->SetBgSelected(selected);
    QStyleOptionButton option;
    option.rect = rect;
    option.state = QStyle::State_Enabled;
    option.iconSize = kButtonIconSize;
    option.text = button->text();
    // The hover or pressed look needs both the enabled flag and the stored mouse point inside the
    // rect; a point left by an event elsewhere gives the plain look.
    if (enabled) {
        if (rect.contains(m_mousePoint)) {
            if (button->getBtnState() == QTKStyleButton::StateHover)
                option.state |= QStyle::State_MouseOver;
            else if (button->getBtnState() == QTKStyleButton::StatePressed)
                option.state |= QStyle::State_Sunken;
        }
    } else {
        // Clears the enabled bit set above, so a disabled button is drawn without hover or pressed
        // state.
        option.state &= ~QStyle::State_Enabled;
    }
    button->style()->drawControl(QStyle::CE_PushButton, &option, painter, button);
}

bool QTKDelegateControlHost::followButton(QEvent::Type type, QTKStyleButton* button, const QRect& rect,
                                          QPoint point, bool& repaint)
{
    // Off the rect, repaint is raised only if the host was hovering or pressing: from MouseHover
    // it becomes true, from MouseNone it keeps the caller's value.
    if (!rect.contains(point)) {
        repaint = repaint || m_mouseState != MouseNone;
        m_mouseState = MouseNone;
        button->setBtnState(QTKStyleButton::StateNormal);
        return false;
    }
    // A hidden button under the point changes no state, asks for no repaint and reports false, as
    // if the point missed it.
    if (!button->isShow())
        return false;
    repaint = true;
    // Resets first, so an event type other than press, release or move (a double click, say)
    // leaves the button normal but still returns true.
    m_mouseState = MouseNone;
    button->setBtnState(QTKStyleButton::StateNormal);
    if (type == QEvent::MouseButtonPress) {
        m_mouseState = MousePressed;
        button->setBtnState(QTKStyleButton::StatePressed);
    } else if (type == QEvent::MouseButtonRelease || type == QEvent::MouseMove) {
        m_mouseState = MouseHover;
        button->setBtnState(QTKStyleButton::StateHover);
    }
    return true;
}

void QTKDelegateControlHost::showToolTip(QEvent* event, const QString& text)
{
    // The cast is unchecked; callers must pass a mouse event.
    if (!text.isEmpty())
        QToolTip::showText(static_cast<QMouseEvent*>(event)->globalPos(), text);
}

bool QTKDelegateControlHost::mousePoint(QEvent* event, QPoint& point)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // localPos is floating point and toPoint rounds it, e.g. (10.6, 4.2) gives (11, 4).
        point = static_cast<QMouseEvent*>(event)->localPos().toPoint();
        return true;
    default:
        return false;
    }
}
