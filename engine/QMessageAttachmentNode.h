#pragma once

#include "QAttachmentsNode.h"

// An attachment of a message.
class QMessageAttachmentNode : public QAttachmentsNode
{
public:
    explicit QMessageAttachmentNode(std::string itemName);
    ~QMessageAttachmentNode() override;
};
