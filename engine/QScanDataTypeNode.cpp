/*
 * A tree node that keeps its data category as an int under kClassifyTypeKey: the setter takes a
 * RecoveryType, the getter returns a plain int.
 */
#include "QScanDataTypeNode.h"

QScanDataTypeNode::QScanDataTypeNode(std::string itemName, int nodeType, QTreeNode* parent, bool ownMutex)
    : QTreeNode(std::move(itemName), nodeType, parent, ownMutex)
{
}

QScanDataTypeNode::~QScanDataTypeNode() = default;

int QScanDataTypeNode::getClassifyType() const { return getIntValue(kClassifyTypeKey); }
void QScanDataTypeNode::setClassifyType(Wat_Ui::RecoveryType type) { setIntValue(kClassifyTypeKey, type); }
