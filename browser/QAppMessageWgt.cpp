#include "QAppMessageWgt.h"

#include "QMsgTableView.h"

QAppMessageWgt::QAppMessageWgt(int type, QWidget* parent)
    : QBaseMessageWgt(type, parent)
{
}

void QAppMessageWgt::addDataNode(QTreeNode* node)
{
    QBaseMessageWgt::addDataNode(node);
    TableViewCurrentChanged(chatView()->currentIndex());
}
