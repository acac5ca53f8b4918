#pragma once

#include "QTKHoverItemView.h"

#include <QTableView>

// The table of the program's flat lists. It paints nothing itself (the style
// delegate does); it keeps the row under the mouse in the models and the
// delegate, shows delayed tool tips and reports Return and clicks on empty space.
class QTKTableView : public QTKHoverItemView<QTableView>
{
    Q_OBJECT

public:
    explicit QTKTableView(QWidget* parent = nullptr);

public slots:
    void OnToolTipTimer();
    void showToolTip(int row, int column);
    virtual bool isReShowToolTipText(int row, int column);
    virtual QString showToolTipText(const QModelIndex& index);

signals:
    void emitCurrentChanged(QModelIndex index);
    void emitEnterSelect();
    void emitClickClearSelect();

protected:
    bool event(QEvent* event) override;

    QString tipText(const QModelIndex& index) override;
    bool isOtherCell(int row, int column) override;
    void enterSelected() override;
    void clickClearedSelection() override;
    void currentCellChanged(const QModelIndex& current) override;
};
