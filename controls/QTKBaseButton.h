#pragma once

#include "QTKBaseButtonDraw.h"

#include <QMouseEvent>
#include <QPushButton>

// The push button of every page, dialog and title bar, drawn from a picture
// strip by its mixin. Releasing the space key does not click it.
class QTKBaseButton : public QPushButton, public QTKBaseButtonDraw
{
    Q_OBJECT

public:
    explicit QTKBaseButton(QWidget* parent = nullptr);

    // Clicks the button as the program, not the user, would.
    void seedClick();

signals:
    void mouseDown(QMouseEvent* event, int pressX);
    void mouseRelease(QMouseEvent* event, int pressX);
    void mouseMove(QMouseEvent* event, int pressX);
    void mouseEnter(QEvent* event);
    void mouseLeave(QEvent* event);

public slots:
    void addItemCount();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};
