#pragma once

#include "QTKTreeView.h"

class QWhatsappMessageNode;

// The message tree of the message viewer: a press on a message's drawn check
// box asks for the other check state; every other press goes to the delegate
// (its play buttons), and the mouse never selects a row.
class QMessageTreeView : public QTKTreeView
{
    Q_OBJECT

public:
    explicit QMessageTreeView(QWidget* parent = nullptr);

    // A message's check box relative to its row: from the row's left edge for
    // a message on the left, mirrored from its right edge for one on the right.
    void setMsgCheckedArea(QRect box);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    // The tree moves no pixels when its first row has no height (the day rows
    // of an ordinary chat take none): a scroll repaints the whole view itself.
    void scrollContentsBy(int dx, int dy) override;
    // A row's height never depends on its check state: a change of check state
    // only repaints. Qt measures the changed rows again and finds one row's
    // place by measuring every row above it, and the rows without height (the
    // days, the starred entry's wrappers) are measured anew each time.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QVector<int>& roles = QVector<int>()) override;

private:
    // The message whose drawn check box is at the position, if any.
    QWhatsappMessageNode* checkBoxAt(const QPoint& position, const QModelIndex& index) const;

    QRect m_checkArea;
};
