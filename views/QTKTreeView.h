#pragma once

#include "QTKHoveredNode.h"

#include <QMargins>
#include <QRect>
#include <QTreeView>

class QTreeNode;

// The checkable tree of chats and messages. The tree delegate paints the rows;
// the view hit-tests the expand arrows and check boxes that the delegate draws.
// It never toggles a check box: a press on one is reported with the state
// asked for, and the page applies it through the model.
class QTKTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit QTKTreeView(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    void setCheckboxEnable(bool enable);
    bool isCheckboxEnable() const;
    // Rects as (x, y, width, height); an x or y of -1 places the box automatically.
    void setExpandedRect(int x, int y, int width, int height);
    void setRootCheckBoxRect(int x, int y, int width, int height);
    void setRootCheckBoxRect(const QRect& rect);
    void setItemCheckBoxRect(int x, int y, int width, int height);
    void setItemCheckBoxRect(const QRect& rect);
    // How far the clickable area of a check box reaches beyond the box.
    void setCheckboxOffest(int offset);
    void setCheckboxOffest(int left, int top, int right, int bottom);
    void setFrameMargins(int left, int top, int right, int bottom);
    void setMsgTopAndBottom(int top, int bottom);
    void setMsgNameHeight(int height);

    // Forgets the hovered node; call it before the nodes are freed or replaced.
    // A model reset does it too.
    void dataReseted();
    static QTreeNode* dataForIndex(const QModelIndex& index);
    // The rect in which a child row's content is drawn.
    QRect getChildItemDrawRect(QRect rect, int column) const;
    virtual bool mouseIsInCheckboxRect(QMouseEvent* event, const QModelIndex& index);

    void setModel(QAbstractItemModel* model) override;

signals:
    void emitCurrentChanged(QModelIndex index);
    // A check box was pressed; state is the state asked for (0 or 2).
    void emitCheckStateChange(QModelIndex index, int state);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool isInExpandBox(const QPoint& position, const QModelIndex& index) const;
    bool isInChildCheckBox(const QPoint& position, const QModelIndex& index) const;
    QRect hitBox(const QRect& box, int left, int top) const;
    static int requestedState(const QModelIndex& index);

    QTKHoveredNode m_hovered;
    QRect m_expandedRect;
    QRect m_rootCheckBoxRect;
    QRect m_itemCheckBoxRect;
    QMargins m_checkboxOffsets;
    QMargins m_frameMargins{5, 5, 5, 5};
    int m_msgTopMargin = 0;
    int m_msgBottomMargin = 0;
    int m_msgNameHeight = 0;
    bool m_checkboxEnable = true;
};
