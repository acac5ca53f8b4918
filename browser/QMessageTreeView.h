#pragma once

#include "QTKHoveredNode.h"

#include <QAbstractItemView>
#include <QHash>

class QWhatsappMessageNode;

// The message view of the message viewer: the one level of rows of its model
// (days and their messages) as bubbles, keeping nothing a row. The scroll
// position is a row number, the scroll bar's range the row count less the
// rows that fill the view at the end, and only the rows from the top row down
// to the viewport's bottom are measured (the delegate's sizeHint), hit-tested
// and painted; their heights are kept until the rows, their data or the view's
// size change. A chat of half a million messages costs no more to show than
// one of a screenful. Rows outside that window have no rect (visualRect is null).
// A press on a message's drawn check box asks for the other check state; every
// other press goes to the delegate (its play buttons), and the mouse never
// selects a row.
class QMessageTreeView : public QAbstractItemView
{
    Q_OBJECT

public:
    explicit QMessageTreeView(QWidget* parent = nullptr);

    void setCheckboxEnable(bool enable);
    bool isCheckboxEnable() const;
    // A message's check box relative to its row: from the row's left edge for
    // a message on the left, mirrored from its right edge for one on the right.
    void setMsgCheckedArea(QRect box);

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;
    void doItemsLayout() override;

signals:
    // A check box was pressed; state is the state asked for (0 or 2).
    void emitCheckStateChange(QModelIndex index, int state);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A row's height never depends on its check state: a change of check state
    // only repaints; any other change measures the shown rows again.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QVector<int>& roles = QVector<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    int rowCount() const;
    int topRow() const;
    QModelIndex rowIndex(int row) const;
    // The row's height as its delegate measures it, kept until the next drop.
    int rowHeight(int row) const;
    // Forgets every kept height, or those of the rows from first to last; the
    // next paint measures them anew.
    void dropHeights();
    void dropHeights(int first, int last);
    // The top of a row relative to the top row's, walking only the rows between
    // them; false when the row starts at or below the viewport's bottom, or
    // above the top row.
    bool shownTop(int row, int& top) const;
    // The top row that shows a row whole at the viewport's bottom (the row
    // itself when it is taller than the viewport).
    int topRowEndingWith(int row) const;
    // The row a viewport's height below or above the row's top.
    int rowAPageFrom(int row, bool down) const;
    // Visits the shown rows from the top row down, each with its rect, while
    // the visit returns true.
    template <class Visit>
    void forEachShownRow(Visit visit) const;
    // The nearest enabled row from a row in a direction; the row itself when none.
    int enabledRow(int row, int step) const;
    // The message whose drawn check box is at the position, if any.
    QWhatsappMessageNode* checkBoxAt(const QPoint& position, const QModelIndex& index) const;

    mutable QHash<int, int> m_heights;
    QTKHoveredNode m_hovered;
    QRect m_checkArea;
    bool m_checkboxEnable = true;
};
