/*
 * A content node that keeps its account as a string value under kAccountKey in the base node's
 * values.
 */
#include "QScanContentNode.h"

QScanContentNode::QScanContentNode(std::string itemName, int nodeType)
    : QBaseIOSFileNode(std::move(itemName), nodeType)
{
}

QScanContentNode::~QScanContentNode() = default;

void QScanContentNode::setAccount(const std::string& account) { setStringValue(kAccountKey, account); }
std::string QScanContentNode::getAccount() const { return getStringValue(kAccountKey); }
