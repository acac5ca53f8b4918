#pragma once

#include "QBaseIOSFileNode.h"

// A contact or link of an app: its name and its account (number or address).
class QScanContentNode : public QBaseIOSFileNode
{
public:
    static constexpr const char* kAccountKey = "CONTENT_ACCOUNT_KEY";

    QScanContentNode(std::string itemName, int nodeType);
    ~QScanContentNode() override;

    void setAccount(const std::string& account);
    std::string getAccount() const;
};
