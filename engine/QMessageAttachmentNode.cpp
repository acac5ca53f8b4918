/*
 * Builds a message attachment node by passing its name on to QAttachmentsNode.
 */
#include "QMessageAttachmentNode.h"

QMessageAttachmentNode::QMessageAttachmentNode(std::string itemName)
    : QAttachmentsNode(std::move(itemName))
{
}

QMessageAttachmentNode::~QMessageAttachmentNode() = default;
