#pragma once

#include <QPointer>
#include <QWidget>

// Gives the widget a fresh style of its own kind, owned by the widget, in
// place of the one it held; the widget's settings live in that style.
template <typename Style>
void installOwnedStyle(QWidget* widget, QPointer<Style>& held)
{
    Style* previous = held;
    held = new Style;
    held->setParent(widget);
    widget->setStyle(held);
    delete previous;
}
