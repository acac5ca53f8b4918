#pragma once

#include "QCheckHeaderView.h"

// The header of the sortable lists: the title at the left, the sort arrow right
// after it, and, while the mouse is over a sortable column that is not sorted
// yet, a faint pair of arrows that says the column can be sorted.
class QSortHeadView : public QCheckHeaderView
{
    Q_OBJECT

public:
    explicit QSortHeadView(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    virtual void drawSortTip(QPainter* painter, const QRect& rect, int section) const;

    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void drawText(QPainter* painter, const QRect& rect, int section) const override;
    void drawOrder(QPainter* painter, const QRect& rect, int section) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int titleWidth(int section) const;

    QPoint m_hoverPosition{-1, -1};
    bool m_hovered = false;
};
