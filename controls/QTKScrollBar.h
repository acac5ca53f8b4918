#pragma once

#include "QTKScrollBarStyleAttribute.h"

#include <QPointer>
#include <QScrollBar>

class QTKScrollBarStyle;

// The program's thin scroll bar for lists, tables, trees and pop-ups.
class QTKScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit QTKScrollBar(QWidget* parent = nullptr);
    QTKScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Also fixes the thickness at 10 pixels, whatever the style's extent.
    void setOrientation(Qt::Orientation orientation);

    void InitScrollBar();
    void setStyleAttribute(const QTKScrollBarStyleAttribute& attribute);
    QTKScrollBarStyleAttribute styleAttribute() const;

private:
    QPointer<QTKScrollBarStyle> m_style;
};
