/*
 * Builds the table page for file categories on the app file model and its sort model, and lets the
 * user select several rows at once.
 */
#include "QBaseAppFileWgt.h"

#include "QAppFileModel.h"
#include "QAppFileTableSortModel.h"
#include "QTKTableView.h"

QBaseAppFileWgt::QBaseAppFileWgt(int type, QWidget* parent)
    : QBaseTableDisplayWgt(type, new QAppFileModel, new QAppFileTableSortModel,
                           {QString(), QString(), QStringLiteral("Name"), QStringLiteral("Type"),
                            QStringLiteral("Size")},
                           parent)
{
    tableView()->setSelectionMode(QAbstractItemView::MultiSelection);
}
