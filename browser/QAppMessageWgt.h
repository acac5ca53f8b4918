#pragma once

#include "QBaseMessageWgt.h"

// The Messages view the preview page makes: a chat that arrives while one is
// shown refreshes the shown chat.
class QAppMessageWgt : public QBaseMessageWgt
{
    Q_OBJECT

public:
    QAppMessageWgt(int type, QWidget* parent = nullptr);

    void addDataNode(QTreeNode* node) override;
};
