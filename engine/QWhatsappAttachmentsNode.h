/*
 * Declares the WhatsApp attachment node, which adds nothing to QAttachmentsNode.
 */
#pragma once

#include "QAttachmentsNode.h"

// An attachment of WhatsApp.
class QWhatsappAttachmentsNode : public QAttachmentsNode
{
public:
    explicit QWhatsappAttachmentsNode(std::string itemName);
    ~QWhatsappAttachmentsNode() override;
};
