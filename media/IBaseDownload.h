#pragma once

class QBaseDownloadInfo;

// What a caller needs of any downloader.
class IBaseDownload
{
public:
    virtual ~IBaseDownload() = default;

    virtual QBaseDownloadInfo* GetDownloadInfo() = 0;
    // resume continues from the temporary file a stopped download left.
    virtual bool StartDownload(QBaseDownloadInfo* info, bool resume) = 0;
    virtual bool StopDownload() = 0;
};
