/*
 * Describes one file of an iOS backup tree. Most of its attributes are stored under keys in the
 * QTreeNode value store through typed getters and setters. Paths that repeat across nodes go
 * through setSharedText and are read back as plain strings. The preview, play and export flags and
 * the three counters are plain members instead.
 */
#include "QBaseIOSFileNode.h"

// The name and node type are handed unchanged to QTreeNode.
QBaseIOSFileNode::QBaseIOSFileNode(std::string itemName, int nodeType)
    : QTreeNode(std::move(itemName), nodeType)
{
}

QBaseIOSFileNode::~QBaseIOSFileNode() = default;

unsigned long long QBaseIOSFileNode::getFileDataType() const
{
    // The unsigned 64-bit value is stored as a signed one and cast back, so the bit pattern
    // round-trips. A value with its top bit set is held as a negative number and read back
    // unchanged.
    return static_cast<unsigned long long>(getInt64Value(kFileDataTypeKey));
}

void QBaseIOSFileNode::setFileDataType(unsigned long long type)
{
    setInt64Value(kFileDataTypeKey, static_cast<long long>(type));
}

unsigned long long QBaseIOSFileNode::getDataCategory() const
{
    // The category is stored the same signed way as the data type.
    return static_cast<unsigned long long>(getInt64Value(kDataCategoryKey));
}

void QBaseIOSFileNode::setDataCategory(unsigned long long category)
{
    setInt64Value(kDataCategoryKey, static_cast<long long>(category));
}

unsigned long long QBaseIOSFileNode::getFilterCategory() const
{
    // The filter category is stored the same signed way as the data type.
    return static_cast<unsigned long long>(getInt64Value(kFilterCategoryKey));
}

void QBaseIOSFileNode::setFilterCategory(unsigned long long category)
{
    setInt64Value(kFilterCategoryKey, static_cast<long long>(category));
}

// A media file's path is held by its message and its file node alike.
void QBaseIOSFileNode::setSourceFilePath(std::string path) { setSharedText(kSourcePathKey, path); }
std::string QBaseIOSFileNode::getSourceFilePath() const { return getStringValue(kSourcePathKey); }
void QBaseIOSFileNode::setIsProtected(bool isProtected) { setBoolValue(kIsProtectedKey, isProtected); }
bool QBaseIOSFileNode::getIsProtected() const { return getBoolValue(kIsProtectedKey); }
// This flag lives in a member, not under a key, so the keyed getters never see it.
void QBaseIOSFileNode::setIsCanPreview(bool canPreview) { m_canPreview = canPreview; }
bool QBaseIOSFileNode::getIsCanPreview() const { return m_canPreview; }
void QBaseIOSFileNode::setIsStreamFile(bool isStream) { setBoolValue(kIsStreamFileKey, isStream); }
bool QBaseIOSFileNode::getIsStreamFile() const { return getBoolValue(kIsStreamFileKey); }
void QBaseIOSFileNode::setStreamIndex(int index) { setIntValue(kStreamIndexKey, index); }
int QBaseIOSFileNode::getStreamIndex() const { return getIntValue(kStreamIndexKey); }
void QBaseIOSFileNode::setIsFileType(bool isFile) { setBoolValue(kIsFileTypeKey, isFile); }
bool QBaseIOSFileNode::getIsFileType() const { return getBoolValue(kIsFileTypeKey); }
void QBaseIOSFileNode::setIsKikPlist(bool isPlist) { setBoolValue(kIsKikPlistKey, isPlist); }
bool QBaseIOSFileNode::getIsKikPlist() const { return getBoolValue(kIsKikPlistKey); }
// Like the preview flag, the play flag is a member and not a keyed value.
void QBaseIOSFileNode::setIsPlayFile(bool playable) { m_playFile = playable; }
bool QBaseIOSFileNode::getIsPlayFile() const { return m_playFile; }
// Avatars repeat on every message of their sender.
void QBaseIOSFileNode::setHeadImageThumbnail(std::string path) { setSharedText(kHeadThumbnailKey, path); }
std::string QBaseIOSFileNode::getHeadImageThumbnail() const { return getStringValue(kHeadThumbnailKey); }
void QBaseIOSFileNode::setHeadImageSource(std::string path) { setSharedText(kHeadSourceKey, path); }
std::string QBaseIOSFileNode::getHeadImageSource() const { return getStringValue(kHeadSourceKey); }
void QBaseIOSFileNode::setHeadImageRecoveryPath(std::string path) { setSharedText(kHeadRecoveryPathKey, path); }
std::string QBaseIOSFileNode::getHeadImageRecoveryPath() const { return getStringValue(kHeadRecoveryPathKey); }

long long QBaseIOSFileNode::getFileSize() const { return getInt64Value(kFileSizeKey); }
void QBaseIOSFileNode::setFileSize(long long size) { setInt64Value(kFileSizeKey, size); }
std::string QBaseIOSFileNode::getFileName() const { return getStringValue(kFileNameKey); }
// The name is stored as its own text, unlike the paths above, which go through setSharedText.
void QBaseIOSFileNode::setFileName(const std::string& name) { setStringValue(kFileNameKey, name); }

// The export flag is also a member rather than a keyed value.
void QBaseIOSFileNode::setIsExport(bool exported) { m_export = exported; }
bool QBaseIOSFileNode::getIsExport() const { return m_export; }

void QBaseIOSFileNode::resetNodeData()
{
    // Only the three counters are reset; the keyed values and the member flags keep their values.
    m_checkCount = 0;
    m_fileCount = 0;
    m_deleteCount = 0;
}
