#pragma once

#include "QTKHoverItemView.h"

#include <QListView>

class QScrollBar;

// The icon list of the program (thumbnails of photos, videos and files). Like
// the table it paints nothing itself; it keeps the hovered item in the models
// and the delegate, shows delayed tool tips and reports keys and empty clicks.
class QTKListView : public QTKHoverItemView<QListView>
{
    Q_OBJECT

public:
    explicit QTKListView(QWidget* parent = nullptr);

    // Qt leaves the view's own scroll handling on the old bar: the new one gets it too.
    void setVerticalScrollBar(QScrollBar* bar);

public slots:
    void OnToolTipTimer();
    void showToolTip(int row, int column);
    virtual QString showToolTipText(const QModelIndex& index);

signals:
    void emitCurrentChanged(QModelIndex index);
    void emitEnterSelect();
    void emitClickClearSelect();
    void emitKeyBackspace();

protected:
    QString tipText(const QModelIndex& index) override;
    bool takeKey(QKeyEvent* event) override;
    void enterSelected() override;
    void clickClearedSelection() override;
    void currentCellChanged(const QModelIndex& current) override;
};
