#pragma once

#include "QBaseTableDisplayWgt.h"

// The content table page (name, account) of the Contacts and Links categories.
// Contacts and links have no size; a partly checked one counts as checked.
class QBaseContentWgt : public QBaseTableDisplayWgt
{
    Q_OBJECT

public:
    explicit QBaseContentWgt(int type, QWidget* parent = nullptr);

    int getFileCheckedCount() override;
    long long getFileCheckedSize() override;
};

class QAppContactsWgt : public QBaseContentWgt
{
    Q_OBJECT

public:
    using QBaseContentWgt::QBaseContentWgt;
};

// Links show no icon and name their columns after the link and its sender.
class QAppLinkWgt : public QBaseContentWgt
{
    Q_OBJECT

public:
    explicit QAppLinkWgt(int type, QWidget* parent = nullptr);
};
