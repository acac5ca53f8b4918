#pragma once

#include "QBaseMessageWgt.h"

// The Messages view the preview page makes: a chat that arrives while one is
// shown refreshes the shown chat, and a sender in a broadcast chat is named
// with its number.
class QAppMessageWgt : public QBaseMessageWgt
{
    Q_OBJECT

public:
    QAppMessageWgt(int type, QWidget* parent = nullptr);

    void addDataNode(QTreeNode* node) override;
    // "name(number)" in a broadcast chat, the number elsewhere, "Unknown" for neither.
    QString getNumberName(QMessageNode* node) override;
};
