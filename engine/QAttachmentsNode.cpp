/*
 * Stores an attachment's date, size and sender side under the fixed header keys in the base node's
 * value store; each getter reads back what its setter wrote.
 */
#include "QAttachmentsNode.h"

QAttachmentsNode::QAttachmentsNode(std::string itemName)
    : QBaseIOSFileNode(std::move(itemName), 1)
{
    setIsFileType(true);
}

QAttachmentsNode::~QAttachmentsNode() = default;

void QAttachmentsNode::setDate(std::string date) { setStringValue(kDateKey, date); }
std::string QAttachmentsNode::getDate() const { return getStringValue(kDateKey); }
// The unsigned size is stored as a signed 64-bit value, which getSize returns as is.
void QAttachmentsNode::setSize(unsigned long size) { setInt64Value(kSizeKey, static_cast<long long>(size)); }
long long QAttachmentsNode::getSize() const { return getInt64Value(kSizeKey); }
void QAttachmentsNode::setIsSelfSeed(bool fromOwner) { setBoolValue(kFromMeKey, fromOwner); }
bool QAttachmentsNode::getIsSelfSeed() const { return getBoolValue(kFromMeKey); }
