#pragma once

#include "QTKTableView.h"

// A table for very long lists: it announces which rows are on screen, so that
// their content can be loaded in the background.
class QTKDataTableView : public QTKTableView
{
    Q_OBJECT

public:
    explicit QTKDataTableView(QWidget* parent = nullptr);

    // Qt moves its own connections to a new bar, not ours: the range follows it too.
    void setVerticalScrollBar(QScrollBar* bar);

    // Rows that fit on screen, counting one partly shown row.
    int visibleItemCount() const;

public slots:
    void itemCountChange(int oldCount, int newCount);
    void scrollValueChange(int value);
    void refreshDataIndex();

signals:
    // first is the top row on screen; last may be partly visible or past the end.
    void emitRefreshDataRange(int first, int last);
};
