/*
 * Joins QPushButton to the drawing mixin: the overridden mouse, hover, change, timer and focus
 * events go to both. For press, release and move, the mixin's answer decides whether the mouse
 * signal fires, carrying the press x it stored. Painting uses the mixin only while it holds a
 * button picture.
 */
#include "QTKBaseButton.h"

#include <QKeyEvent>
#include <QMouseEvent>

QTKBaseButton::QTKBaseButton(QWidget* parent)
    : QPushButton(parent)
    , QTKBaseButtonDraw(this)
{
}

void QTKBaseButton::seedClick() { click(); }

void QTKBaseButton::addItemCount() { QTKBaseButtonDraw::addItemCount(); }

void QTKBaseButton::mousePressEvent(QMouseEvent* event)
{
    // Emits only for an enabled left press, before QPushButton raises pressed().
    if (QTKBaseButtonDraw::mousePressEvent(event))
        emit mouseDown(event, getMouseMapValue());
    QPushButton::mousePressEvent(event);
}

void QTKBaseButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (QTKBaseButtonDraw::mouseReleaseEvent(event))
        emit mouseRelease(event, getMouseMapValue());
    QPushButton::mouseReleaseEvent(event);
}

void QTKBaseButton::mouseMoveEvent(QMouseEvent* event)
{
    // Move signals fire only while the mixin shows the pressed state.
    QPushButton::mouseMoveEvent(event);
    if (QTKBaseButtonDraw::mouseMoveEvent(event))
        emit mouseMove(event, getMouseMapValue());
}

void QTKBaseButton::enterEvent(QEvent* event)
{
    QTKBaseButtonDraw::enterEvent(event);
    emit mouseEnter(event);
    QPushButton::enterEvent(event);
    // Sets the arrow cursor on each enter while enterIsChangeMouse is on.
    if (getEnterIsChangeMouse())
        setCursor(Qt::ArrowCursor);
}

void QTKBaseButton::leaveEvent(QEvent* event)
{
    QTKBaseButtonDraw::leaveEvent(event);
    emit mouseLeave(event);
    QPushButton::leaveEvent(event);
}

void QTKBaseButton::changeEvent(QEvent* event)
{
    QTKBaseButtonDraw::changeEvent(event);
    QPushButton::changeEvent(event);
}

void QTKBaseButton::timerEvent(QTimerEvent* event)
{
    QTKBaseButtonDraw::timerEvent(event);
    QPushButton::timerEvent(event);
}

void QTKBaseButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    QTKBaseButtonDraw::focusInEvent(event);
}

void QTKBaseButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    QTKBaseButtonDraw::focusOutEvent(event);
}

void QTKBaseButton::paintEvent(QPaintEvent* event)
{
    // Without a picture the standard button look is drawn.
    if (isCustomDraw())
        QTKBaseButtonDraw::paintEvent(event);
    else
        QPushButton::paintEvent(event);
}

void QTKBaseButton::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        // The press put the button down; let it up again without a click.
        if (!event->isAutoRepeat() && isDown())
            setDown(false);
        event->accept();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}
