#pragma once

#include "QTKWidget.h"

#include <QColor>

class QBoxLayout;
class QScrollArea;
class QTKScrollAreaWgtPrivate;

// A scrolling list of item widgets laid out in one direction and packed at
// the start, at the end or in the middle.
class QTKScrollAreaWgt : public QTKWidget
{
    Q_OBJECT

public:
    // Odd values lay the list out horizontally, even values vertically.
    using Direction = int;
    enum : Direction {
        HorizontalAtStart = 5,
        VerticalAtStart = 6,
        HorizontalAtEnd = 9,
        VerticalAtEnd = 10,
    };

    QTKScrollAreaWgt(Direction direction, QWidget* parent = nullptr);
    explicit QTKScrollAreaWgt(QWidget* parent = nullptr);
    ~QTKScrollAreaWgt() override;

    QScrollArea* scrollArea() const;
    // The layout that holds the items.
    QBoxLayout* wgtMainLayout() const;
    void setScrollAreaColor(QColor color);

    void addItemWgt(QWidget* item);
    // The caller owns the item afterwards.
    void removeItemWgt(QWidget* item);
    QWidget* getItmeWgt(int index) const;
    int getItemWgtIndex(QWidget* item) const;
    int count() const;
    // Takes every item out; the widgets are kept, without a parent.
    void clearAll();

private:
    QTKScrollAreaWgtPrivate* d;
};
