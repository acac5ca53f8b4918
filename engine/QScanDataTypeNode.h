#pragma once

#include "QEngineDefine.h"
#include "QTreeNode.h"

// A tree node that stands for one data category of a scan.
class QScanDataTypeNode : public QTreeNode
{
public:
    static constexpr const char* kClassifyTypeKey = "NODE_TYPECLASSIFY_KEY";

    QScanDataTypeNode(std::string itemName, int nodeType, QTreeNode* parent = nullptr, bool ownMutex = false);
    ~QScanDataTypeNode() override;

    int getClassifyType() const;
    void setClassifyType(Wat_Ui::RecoveryType type);
};
