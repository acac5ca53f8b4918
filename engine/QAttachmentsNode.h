#pragma once

#include "QBaseIOSFileNode.h"

// A file attached to a message, with its date, size and sender side; the base
// of the per-app attachment nodes.
class QAttachmentsNode : public QBaseIOSFileNode
{
public:
    static constexpr const char* kDateKey = "MSG_ATTACH_DATE_KEY";
    static constexpr const char* kSizeKey = "MSG_ATTACH_SIZE_KEY";
    static constexpr const char* kFromMeKey = "MSG_ATTACH_FROM_ME_KEY";

    explicit QAttachmentsNode(std::string itemName);
    ~QAttachmentsNode() override;

    void setDate(std::string date) override;
    std::string getDate() const override;
    void setSize(unsigned long size);
    long long getSize() const;
    void setIsSelfSeed(bool fromOwner);
    bool getIsSelfSeed() const;
};
