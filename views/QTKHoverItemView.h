#pragma once

#include "QTKItemViewHover.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include <memory>

// The event plumbing that the table and list views share over their Qt bases:
// hover, tool tips, clicks on empty space, Return and drags. The concrete view
// emits the signals through the hooks at the end.
template <class ItemView>
class QTKHoverItemView : public ItemView
{
public:
    explicit QTKHoverItemView(QWidget* parent)
        : ItemView(parent)
        , m_hover(std::make_unique<QTKItemViewHover>(this))
    {
        QObject::connect(m_hover->toolTipTimer(), &QTimer::timeout, this, [this]() { onToolTipTick(); });
    }

    // Borrowed, for hover and tool tips only: the model and the delegate are
    // still installed with setModel and setItemDelegate. Any model or delegate
    // with setHoverRow(int) will do (the flat model, the sort proxy, the style
    // and icon list delegates).
    template <class SourceModel>
    void setSourceModel(SourceModel* model)
    {
        m_hover->setSourceModel(model, QTKItemViewHover::hoverRowHook(model));
    }
    template <class SortModel>
    void setSortModel(SortModel* model)
    {
        m_hover->setSortModel(model, QTKItemViewHover::hoverRowHook(model));
    }
    template <class StyleDelegate>
    void setStyleDelegate(StyleDelegate* delegate)
    {
        m_hover->setDelegate(QTKItemViewHover::hoverRowHook(delegate), QTKItemViewHover::controlRectHook(delegate));
    }

    void SetToolTip(bool on) { m_hover->setToolTip(on); }
    void SetToolTipShowTime(int ms) { m_hover->setToolTipShowTime(ms); }
    void setToolTipCallBack(QTKItemViewHover::ToolTipCallBack callBack) { m_hover->setToolTipCallBack(callBack); }
    bool mouseIsInCtrlRect() const { return m_hover->mouseIsInCtrlRect(); }
    void dragFinish() { m_hover->dragFinish(); }
    void setSingleModeCanClickUnSelect(bool on) { m_hover->setSingleModeCanClickUnSelect(on); }
    void updateRow(int row) { m_hover->updateRow(row); }

protected:
    // The tip of the hover cell once it is due; the text comes from tipText.
    void onToolTipTick()
    {
        if (m_hover->takeDueToolTip())
            showTipAt(m_hover->hoverRow(), m_hover->hoverColumn());
    }

    void showTipAt(int row, int column)
    {
        // Over an in-cell button the delegate shows the button's own tip.
        if (!m_hover->toolTipOn() || !this->model() || mouseIsInCtrlRect())
            return;
        const QModelIndex index = this->model()->index(row, column, this->rootIndex());
        if (!index.isValid())
            return;
        const QString text = m_hover->toolTipFor(index, tipText(index));
        if (!text.isEmpty())
            QToolTip::showText(QCursor::pos(), text, this->viewport());
    }

    virtual QString tipText(const QModelIndex& index) = 0;
    // Whether the mouse has come to another cell, which restarts the tool tip.
    virtual bool isOtherCell(int row, int column) { return m_hover->differsFromHoverCell(row, column); }
    // Keys the concrete view handles itself; true when taken.
    virtual bool takeKey(QKeyEvent*) { return false; }
    virtual void enterSelected() = 0;
    virtual void clickClearedSelection() = 0;
    virtual void currentCellChanged(const QModelIndex& current) = 0;

    void mouseMoveEvent(QMouseEvent* event) override
    {
        ItemView::mouseMoveEvent(event);
        const QPoint cell = m_hover->cellUnderMouse(event->pos());
        m_hover->hoverCell(cell.y(), cell.x(), isOtherCell(cell.y(), cell.x()));
    }

    // A wheel or the scroll bar moves the rows under a pointer that stays put:
    // the row now under it takes the hover, and the tip of the old one goes.
    void scrollContentsBy(int dx, int dy) override
    {
        ItemView::scrollContentsBy(dx, dy);
        QWidget* viewport = this->viewport();
        const QPoint at = viewport->mapFromGlobal(QCursor::pos());
        const bool pointerOnRows = m_hover->hoverRow() >= 0 || viewport->underMouse();
        if (!pointerOnRows || !viewport->rect().contains(at))
            return;
        const QModelIndex index = this->indexAt(at);
        const int row = index.isValid() ? index.row() : -1;
        const int column = index.isValid() ? index.column() : -1;
        m_hover->hoverCell(row, column, isOtherCell(row, column));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        ItemView::mousePressEvent(event);
        m_hover->mousePressed(event->pos());
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        ItemView::mouseReleaseEvent(event);
        if (m_hover->releaseClearsSelection(event->pos())) {
            this->clearSelection();
            clickClearedSelection();
        }
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // A double click on an in-cell button is the button's, not the row's.
        if (!mouseIsInCtrlRect())
            ItemView::mouseDoubleClickEvent(event);
    }

    void leaveEvent(QEvent* event) override
    {
        ItemView::leaveEvent(event);
        m_hover->leave();
    }

    // The mouse can leave the rows for a child of the view itself (its header,
    // a button laid over it) without leaving the view: only the viewport hears it.
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::Leave)
            m_hover->leave();
        return ItemView::viewportEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_hover->keyPress(event, [this]() { enterSelected(); }) && !takeKey(event))
            ItemView::keyPressEvent(event);
    }

    void startDrag(Qt::DropActions supportedActions) override
    {
        ItemView::startDrag(supportedActions);
        m_hover->dragFinish();
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        ItemView::currentChanged(current, previous);
        if (current.isValid())
            currentCellChanged(current);
    }

    std::unique_ptr<QTKItemViewHover> m_hover;
};
