/*
 * Gives a scroll bar a frameless, translucent window and a style object of its own, whose
 * attributes it reads and writes. Setting the orientation fixes the cross size at 10 pixels and
 * leaves the length free.
 */
#include "QTKScrollBar.h"

#include "QTKScrollBarStyle.h"
#include "QTKOwnedStyle.h"

namespace {
constexpr int kScrollBarThickness = 10;
}

QTKScrollBar::QTKScrollBar(QWidget* parent)
    : QScrollBar(parent)
{
    InitScrollBar();
}

QTKScrollBar::QTKScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(parent)
{
    // Set through this class's own setter so the thickness is fixed as well.
    setOrientation(orientation);
    InitScrollBar();
}

void QTKScrollBar::setOrientation(Qt::Orientation orientation)
{
    QScrollBar::setOrientation(orientation);
    if (orientation == Qt::Vertical) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(kScrollBarThickness);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(kScrollBarThickness);
    }
}

void QTKScrollBar::InitScrollBar()
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Replaces and deletes any earlier owned style, so attributes set before a second call are
    // lost.
    installOwnedStyle(this, m_style);
}

void QTKScrollBar::setStyleAttribute(const QTKScrollBarStyleAttribute& attribute)
{
    m_style->setStyleAttribute(attribute);
    update();
}

QTKScrollBarStyleAttribute QTKScrollBar::styleAttribute() const
{
    return m_style->styleAttribute();
}
