#pragma once

#include "QTKBaseStyleDelegate.h"

struct ControlAttribute;

// A style delegate whose in-cell controls are governed row by row: each row's
// record says per control whether it is hidden, shown only on the hovered
// row, enabled, which tool tip and count it shows, and whether it is a button
// or a progress bar.
class QTKControlStyleDelegate : public QTKBaseStyleDelegate
{
    Q_OBJECT

public:
    using QTKBaseStyleDelegate::QTKBaseStyleDelegate;

    void drawControl(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                            const QModelIndex& index) override;
    QString controlToolTip(const QStyleOptionViewItem& option, const QModelIndex& index,
                           const QPoint& point) const override;

private:
    struct Slot
    {
        QWidget* widget;
        ControlAttribute* attribute;
        QRect rect;
    };

    // The controls this row shows, with their rects; hidden controls take no room.
    QVector<Slot> rowSlots(const QModelIndex& index, const QRect& cell) const;
    // The row's own tool tip of a control, else the button's.
    static QString slotToolTip(const Slot& slot);
};
