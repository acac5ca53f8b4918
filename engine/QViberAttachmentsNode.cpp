/*
 * Builds the Viber attachment node, passing the item name on to QAttachmentsNode.
 */
#include "QViberAttachmentsNode.h"

QViberAttachmentsNode::QViberAttachmentsNode(std::string itemName)
    : QAttachmentsNode(std::move(itemName))
{
}

QViberAttachmentsNode::~QViberAttachmentsNode() = default;
