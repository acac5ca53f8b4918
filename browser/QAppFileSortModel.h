#pragma once

#include "QBrowserDefine.h"
#include "QAppFileTableSortModel.h"

// The sort proxy of the thumbnail lists: a sort key of the tool bar becomes
// a column (size 1, name 0, anything else the source order); sizes order by bytes.
class QAppFileSortModel : public QAppFileTableSortModel
{
    Q_OBJECT

public:
    explicit QAppFileSortModel(QObject* parent = nullptr);

    void sortMode(Wat_Browser::ViewSortMode mode, Qt::SortOrder order);
    Wat_Browser::ViewSortMode lastSortMode() const { return m_mode; }
    Qt::SortOrder lastSortOrder() const { return m_order; }

private:
    Wat_Browser::ViewSortMode m_mode = Wat_Browser::SortNone;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};
