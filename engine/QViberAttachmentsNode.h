/*
 * Declares the Viber attachment node, which adds nothing to QAttachmentsNode.
 */
#pragma once

#include "QAttachmentsNode.h"

// An attachment of Viber.
class QViberAttachmentsNode : public QAttachmentsNode
{
public:
    explicit QViberAttachmentsNode(std::string itemName);
    ~QViberAttachmentsNode() override;
};
