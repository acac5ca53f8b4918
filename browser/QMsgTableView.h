#pragma once

#include "QTKTableView.h"

// The chat list's table: the tool tip of a text cell follows the part of the
// cell under the mouse (date, name or last message) and shows again when the
// mouse crosses into another part.
class QMsgTableView : public QTKTableView
{
    Q_OBJECT

public:
    enum HoverArea { NoArea = -1, DateArea = 1, NameArea = 2, MessageArea = 3 };

    explicit QMsgTableView(QWidget* parent = nullptr);

    bool isReShowToolTipText(int row, int column) override;
    QString showToolTipText(const QModelIndex& index) override;

    // The part of a text cell at a point of the viewport.
    static HoverArea areaAt(const QRect& cell, const QPoint& position);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_lastArea = NoArea;
    bool m_areaChanged = false;
};
