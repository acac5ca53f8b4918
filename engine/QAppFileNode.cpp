/*
 * Keeps an app file's kind in a member fixed at construction. Its other attributes are stored as
 * string values of the base node under the class's key constants: name, path and domain through
 * setSharedText, and the suffix through setStringValue.
 */
#include "QAppFileNode.h"

QAppFileNode::QAppFileNode(appFileType kind, std::string itemName)
    : QBaseIOSFileNode(std::move(itemName), 1)
    , m_kind(kind)
{
}

QAppFileNode::~QAppFileNode() = default;

QAppFileNode::appFileType QAppFileNode::getAppFileType() const { return m_kind; }
void QAppFileNode::setAppName(const std::string& name) { setSharedText(kAppNameKey, name); }
std::string QAppFileNode::getAppName() const { return getStringValue(kAppNameKey); }
// The same path as the node's source, held once.
void QAppFileNode::setFilePath(const std::string& path) { setSharedText(kFilePathKey, path); }
std::string QAppFileNode::getFilePath() const { return getStringValue(kFilePathKey); }
void QAppFileNode::setDomain(const std::string& domain) { setSharedText(kDomainKey, domain); }
std::string QAppFileNode::getDomain() const { return getStringValue(kDomainKey); }
void QAppFileNode::setFileType(const std::string& suffix) { setStringValue(kFileTypeKey, suffix); }
std::string QAppFileNode::getFileType() const { return getStringValue(kFileTypeKey); }
