/*
 * Builds the WhatsApp attachment node, passing the item name on to QAttachmentsNode.
 */
#include "QWhatsappAttachmentsNode.h"

QWhatsappAttachmentsNode::QWhatsappAttachmentsNode(std::string itemName)
    : QAttachmentsNode(std::move(itemName))
{
}

QWhatsappAttachmentsNode::~QWhatsappAttachmentsNode() = default;
