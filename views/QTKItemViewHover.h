#pragma once

#include <QElapsedTimer>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>

#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QAbstractProxyModel;
class QKeyEvent;
class QMouseEvent;
class QObject;
class QTimer;

// What the table and list views share: the cell under the mouse pushed into the
// models and the delegate, the delayed tool tip, the click on empty space that
// clears a single selection, and the Return key. The models and the delegate
// are borrowed and reached through small hooks, so the views work with every
// model and delegate that keeps a hover row.
class QTKItemViewHover
{
public:
    using HoverHook = std::function<void(int)>;
    using FlagHook = std::function<bool()>;
    using ToolTipCallBack = QString (*)(const QModelIndex&);

    // A hook that sets the hover row of a model or delegate while it lives.
    template <class Target>
    static HoverHook hoverRowHook(Target* target)
    {
        if (!target)
            return {};
        const QPointer<QObject> alive(target);
        return [alive, target](int row) {
            if (alive)
                target->setHoverRow(row);
        };
    }

    // A hook that asks a delegate whether the last mouse event fell on one of its controls.
    template <class Delegate>
    static FlagHook controlRectHook(Delegate* delegate)
    {
        if (!delegate)
            return {};
        const QPointer<QObject> alive(delegate);
        return [alive, delegate]() { return alive && delegate->mouseInCtrlRect(); };
    }

    // The timer belongs to the view; its timeout goes to the view's OnToolTipTimer.
    explicit QTKItemViewHover(QAbstractItemView* view);

    void setSourceModel(QAbstractItemModel* model, HoverHook hover);
    void setSortModel(QAbstractProxyModel* model, HoverHook hover);
    void setDelegate(HoverHook hover, FlagHook inControlRect);
    bool mouseIsInCtrlRect() const;

    QTimer* toolTipTimer() const { return m_toolTipTimer; }
    void setToolTip(bool on);
    bool toolTipOn() const { return m_toolTipOn; }
    void setToolTipShowTime(int ms) { m_toolTipShowTime = ms; }
    void setToolTipCallBack(ToolTipCallBack callBack) { m_toolTipCallBack = callBack; }
    // True once per hover cell, when the mouse has stayed on it longer than the show time.
    bool takeDueToolTip();
    // The text to show for an index: the view's own text unless a callback replaces it.
    QString toolTipFor(const QModelIndex& index, const QString& viewText) const;
    // The display text of the index, through the sort model to its source when there is one.
    QString displayText(const QModelIndex& index) const;

    int hoverRow() const { return m_hoverRow; }
    int hoverColumn() const { return m_hoverColumn; }
    bool differsFromHoverCell(int row, int column) const;

    // A mouse move: the cell under the mouse, as (column, row), -1 over empty space.
    QPoint cellUnderMouse(const QPoint& position);
    // Makes (row, column) the hover cell; a new cell hides the tip and restarts its wait.
    void hoverCell(int row, int column, bool cellChanged);
    void updateRow(int row);
    void leave();

    void mousePressed(const QPoint& position);
    // True when a release ends a still click on empty space that must clear a single selection.
    bool releaseClearsSelection(const QPoint& position) const;
    void setSingleModeCanClickUnSelect(bool on) { m_clickClearsSingleSelection = on; }

    // Return: calls enterSelect when rows are selected and takes the key either
    // way; Tab: left to the window, the current cell stays. False for other keys.
    bool keyPress(QKeyEvent* event, const std::function<void()>& enterSelect) const;

    void dragFinish() { m_dragFinished = true; }

private:
    void repaintRow(int row) const;
    bool hasModel() const;

    QAbstractItemView* m_view;
    int m_hoverRow = -1;
    int m_hoverColumn = -1;
    QPointer<QAbstractItemModel> m_sourceModel;
    QPointer<QAbstractProxyModel> m_sortModel;
    HoverHook m_sourceHover;
    HoverHook m_sortHover;
    HoverHook m_delegateHover;
    FlagHook m_delegateInControlRect;
    bool m_toolTipOn = false;
    int m_toolTipShowTime = 1000;
    QTimer* m_toolTipTimer;
    ToolTipCallBack m_toolTipCallBack = nullptr;
    // Monotonic, so a clock change never holds a tip back or shows it early.
    QElapsedTimer m_sinceCellChange;
    bool m_toolTipShown = false;
    bool m_dragFinished = false;
    bool m_movedSincePress = false;
    QPoint m_pressPosition;
    bool m_clickClearsSingleSelection = false;
};
