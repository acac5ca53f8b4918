#pragma once

#include "QTreeNode.h"

#include <QMetaType>

#include <string>

// The base of every node of a parsed backup: a tree node with the fields that
// files, attachments and messages share. Keyed fields read as empty, 0 or false
// until they are set.
class QBaseIOSFileNode : public QTreeNode
{
public:
    static constexpr const char* kFileDataTypeKey = "IOS_FILE_TYPE_KEY";
    static constexpr const char* kDataCategoryKey = "IOS_DATA_CATEGORY_KEY";
    static constexpr const char* kFilterCategoryKey = "IOS_FILTER_CATEGORY_KEY";
    static constexpr const char* kSourcePathKey = "IOS_SOURCE_PATH_KEY";
    static constexpr const char* kIsProtectedKey = "IOS_IS_PROTECTED_KEY";
    static constexpr const char* kIsStreamFileKey = "IOS_IS_STREAM_FILE";
    static constexpr const char* kStreamIndexKey = "IOS_STREAM_FILE_INDEX";
    static constexpr const char* kIsFileTypeKey = "MSG_IS_FILE_TYPE_KEY";
    static constexpr const char* kIsKikPlistKey = "IOS_IS_KIK_PLIST";
    static constexpr const char* kFileSizeKey = "IOS_FILE_SIZE_KEY";
    static constexpr const char* kFileNameKey = "IOS_FILE_NAME_KEY";
    static constexpr const char* kHeadThumbnailKey = "IOS_HEAD_THUMBNAIL_KEY";
    static constexpr const char* kHeadSourceKey = "IOS_HEAD_SOURCE_KEY";
    static constexpr const char* kHeadRecoveryPathKey = "IOS_HEAD_RECOVERY_PATH_KEY";

    QBaseIOSFileNode(std::string itemName, int nodeType);
    ~QBaseIOSFileNode() override;

    // The chat-data library's file type of a file or attachment.
    virtual unsigned long long getFileDataType() const;
    virtual void setFileDataType(unsigned long long type);
    // The chat-data library category of the app the node came from.
    virtual unsigned long long getDataCategory() const;
    virtual void setDataCategory(unsigned long long category);
    // One bit naming the parse result the node came from.
    virtual unsigned long long getFilterCategory() const;
    virtual void setFilterCategory(unsigned long long category);
    virtual void setSourceFilePath(std::string path);
    virtual std::string getSourceFilePath() const;
    virtual void setIsProtected(bool isProtected);
    virtual bool getIsProtected() const;
    virtual void setIsCanPreview(bool canPreview);
    virtual bool getIsCanPreview() const;
    virtual void setIsStreamFile(bool isStream);
    virtual bool getIsStreamFile() const;
    virtual void setStreamIndex(int index);
    virtual int getStreamIndex() const;
    virtual void setIsFileType(bool isFile);
    virtual bool getIsFileType() const;
    virtual void setIsKikPlist(bool isPlist);
    virtual bool getIsKikPlist() const;
    // True marks media the player can open.
    virtual void setIsPlayFile(bool playable);
    virtual bool getIsPlayFile() const;
    virtual void setHeadImageThumbnail(std::string path);
    virtual std::string getHeadImageThumbnail() const;
    virtual void setHeadImageSource(std::string path);
    virtual std::string getHeadImageSource() const;
    virtual void setHeadImageRecoveryPath(std::string path);
    virtual std::string getHeadImageRecoveryPath() const;

    long long getFileSize() const;
    void setFileSize(long long size);
    std::string getFileName() const;
    void setFileName(const std::string& name);

    // Whether the export writes this node; the pages set it.
    void setIsExport(bool exported);
    bool getIsExport() const;
    // Zeroes the subtree counters before a tree is shown again.
    void resetNodeData();

private:
    bool m_canPreview = true;
    bool m_playFile = false;
    bool m_export = true;
};
