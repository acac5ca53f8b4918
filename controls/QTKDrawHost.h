/*
 * Combines a Qt widget class and the drawing mixin in one object, handing the mixin the object
 * itself and its frame kind. Generic events and native messages go to the mixin first and reach
 * the Qt base only when the mixin returns false. The mouse, focus, paint, resize and show handlers
 * run the Qt base first and then the mixin.
 */
#pragma once

#include "QBaseDrawWidget.h"

#include <QByteArray>
#include <QWidget>

// Joins a Qt widget class with the drawing mixin: the mixin paints, moves and
// resizes the widget itself, and every event reaches the Qt base first.
template <class QtBase>
class QTKDrawHost : public QtBase, public QBaseDrawWidget
{
public:
    // Bases are built in the order they are listed, so the QtBase part already exists when the
    // mixin receives this.
    QTKDrawHost(QWidget* parent, dlgType kind)
        : QtBase(parent)
        , QBaseDrawWidget(this, kind)
    {
    }

protected:
    // Short-circuits: a true from the mixin means the Qt base never sees the event.
    bool event(QEvent* e) override { return QBaseDrawWidget::event(e) || QtBase::event(e); }

    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        return QBaseDrawWidget::nativeEvent(eventType, message, result)
               || QtBase::nativeEvent(eventType, message, result);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        QtBase::mousePressEvent(e);
        QBaseDrawWidget::mousePressEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QtBase::mouseReleaseEvent(e);
        QBaseDrawWidget::mouseReleaseEvent(e);
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        QtBase::mouseDoubleClickEvent(e);
        QBaseDrawWidget::mouseDoubleClickEvent(e);
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        QtBase::mouseMoveEvent(e);
        QBaseDrawWidget::mouseMoveEvent(e);
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        QtBase::focusOutEvent(e);
        QBaseDrawWidget::focusOutEvent(e);
    }

    void paintEvent(QPaintEvent* e) override
    {
        // The mixin paints after the base, so its drawing lies over what the base painted.
        QtBase::paintEvent(e);
        QBaseDrawWidget::paintEvent(e);
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QtBase::resizeEvent(e);
        QBaseDrawWidget::resizeEvent(e);
    }

    void showEvent(QShowEvent* e) override
    {
        QtBase::showEvent(e);
        QBaseDrawWidget::showEvent(e);
    }
};
