/*
 * Declares the node of one app file whose kind is fixed when it is made. The key constants name
 * the base-node string values that hold the app name, path, domain and suffix, so other code can
 * read them with the same keys.
 */
#pragma once

#include "QBaseIOSFileNode.h"

// A media file, document or other file of an app, of one fixed kind.
class QAppFileNode : public QBaseIOSFileNode
{
public:
    // The builder casts the kinds in its dispatch table to these values. AppFileOther serves
    // documents that fall outside the document category.
    enum appFileType {
        AppFileImage = 0,
        AppFileVideo = 1,
        AppFileAudio = 2,
        AppFileDocument = 3,
        AppFileSticker = 4,
        AppFileOther = 5,
    };

    static constexpr const char* kAppNameKey = "APPFILE_APPNAME_KEY";
    static constexpr const char* kFilePathKey = "APPFILE_PATH_KEY";
    static constexpr const char* kDomainKey = "APPFILE_DOMAIN_KEY";
    static constexpr const char* kFileTypeKey = "APPFILE_FILETYPE_KEY";

    QAppFileNode(appFileType kind, std::string itemName);
    ~QAppFileNode() override;

    appFileType getAppFileType() const;
    void setAppName(const std::string& name);
    std::string getAppName() const;
    void setFilePath(const std::string& path);
    std::string getFilePath() const;
    void setDomain(const std::string& domain);
    std::string getDomain() const;
    // The file's suffix as written.
    void setFileType(const std::string& suffix);
    std::string getFileType() const;

private:
    // Set only by the constructor; no setter exists.
    appFileType m_kind;
};
