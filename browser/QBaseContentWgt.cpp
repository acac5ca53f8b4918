/*
 * The table page for contacts and links, on the content model with one selected row at a time. Its
 * checked count reads each row's state as it will be once a running tick ends, and its checked
 * size is always zero.
 */
#include "QBaseContentWgt.h"

#include "QAppContentModel.h"
#include "QBaseIOSFileNode.h"
#include "QTKBaseSortModel.h"
#include "QTKTableView.h"
#include "TKCheckState.h"

QBaseContentWgt::QBaseContentWgt(int type, QWidget* parent)
    : QBaseTableDisplayWgt(type, new QAppContentModel, new QTKBaseSortModel,
                           {QString(), QString(), QStringLiteral("Name"), QStringLiteral("Account")}, parent)
{
    tableView()->setSelectionMode(QAbstractItemView::SingleSelection);
}

int QBaseContentWgt::getFileCheckedCount()
{
    int checked = 0;
    // Only the root's direct children are counted. A partly checked one counts as checked.
    for (const QTreeNode* child : rootNode()->getChildrenList()) {
        if (stateOnceTicked(*child) != TK_UI::Unchecked)
            ++checked;
    }
    return checked;
}

long long QBaseContentWgt::getFileCheckedSize() { return 0; }

QAppLinkWgt::QAppLinkWgt(int type, QWidget* parent)
    : QBaseContentWgt(type, parent)
{
    // Column 1 is shrunk to no width.
    tableView()->setColumnWidth(1, 0);
    setHeaderTexts({QString(), QString(), QStringLiteral("Name2"), QStringLiteral("Account2")});
}
