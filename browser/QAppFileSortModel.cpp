/*
 * Turns a tool bar sort key into a proxy column and sorts by it, keeping the key and order for
 * lastSortMode and lastSortOrder.
 */
#include "QAppFileSortModel.h"

// Column 1 is this proxy's size column, so SortBySize orders by bytes.
QAppFileSortModel::QAppFileSortModel(QObject* parent)
    : QAppFileTableSortModel(parent, 1)
{
}

void QAppFileSortModel::sortMode(Wat_Browser::ViewSortMode mode, Qt::SortOrder order)
{
    m_mode = mode;
    m_order = order;
    int column = -1;
    if (mode == Wat_Browser::SortBySize)
        column = 1;
    else if (mode == Wat_Browser::SortByName)
        column = 0;
    sort(column, order);
}
