#pragma once

#include "QTKCheckboxHost.h"
#include "QTKDelegateControlHost.h"
#include "QTKViewDrawDelegate.h"

#include <QStyledItemDelegate>

#include <memory>

// The cell delegate of tables and lists: a check column with a three-state
// box and the row's text, an image column, in-cell buttons, a bottom line and
// rounded row ends. A press on a box asks for a new check state by signal;
// the delegate never writes into the model.
class QTKBaseStyleDelegate : public QStyledItemDelegate,
                             public QTKViewDrawDelegate,
                             public QTKDelegateControlHost,
                             public QTKCheckboxHost
{
    Q_OBJECT

public:
    explicit QTKBaseStyleDelegate(QObject* parent = nullptr);
    ~QTKBaseStyleDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Over an in-cell button its own tool tip, never the cell's text.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    void setSelectedBackgroundColor(QColor color) override;
    QColor getSelectedBackgroundColor() const override;
    void setSelectedTextColor(QColor color) override;
    QColor getSelectedTextColor() const override;
    virtual void setDrawImageColumn(int column);
    virtual int getDrawImageColumn() const;

    void setBottomLineColor(QColor color);
    void setDrawBottomLine(bool draw);
    // -1 (no hovered row) also gives back the cursor a button may have changed.
    void setHoverRow(int row);
    int hoverRow() const;

    void setCheckInColumn(int column);
    int checkInColumn() const;
    void setCheckTextSpacing(int spacing);

    virtual bool editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index);
    // The tool tip of the shown button at point in the cell; empty over no button.
    virtual QString controlToolTip(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const QPoint& point) const;
    virtual void drawBottomLine(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawControl(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void DrawCheckbox(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawItemRounded(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const override;
    // Tables show no selection frame.
    void DrawItemFrame(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    // The state asked for: 0 for a checked row, 2 for any other.
    void emitCheckStateChange(QModelIndex index, int state);
    // A release over a shown button of the row, delivered to the button or not.
    void clickWidgt(QModelIndex index);

protected:
    // The look of a button on a row: selected with the cell, or on the hover
    // row too when the button asks for it.
    bool buttonSelected(const QTKStyleButton* button, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const;
    // Whether a group is drawn on this row at all.
    bool groupDrawn(const QDelegateControl* group, const QModelIndex& index) const;

private:
    // The rect of each control of a group in a cell, in the group's order.
    QVector<QRect> controlRects(const QDelegateControl* group, const QRect& cell) const;

    struct Private;
    std::unique_ptr<Private> d;
};
