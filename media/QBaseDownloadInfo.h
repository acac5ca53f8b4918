#pragma once

#include <QMetaType>
#include <QString>

// The states a download passes through; 6 is only ever reported, never kept.
enum MMDownloadState : int {
    MMDownloadStateIdle = 0,
    MMDownloadStateDownloading = 1,
    MMDownloadStateStopped = 3,
    MMDownloadStateDownloaded = 4,
    MMDownloadStateExtracting = 5,
    MMDownloadStateExtracted = 6,
    MMDownloadStateFinished = 7,
    MMDownloadStateFailed = -1,
};
Q_DECLARE_METATYPE(MMDownloadState)

// Download error codes.
constexpr int kDownloadErrorNone = 0;
constexpr int kDownloadErrorTransfer = -1;
constexpr int kDownloadErrorExtraction = -2;
constexpr int kDownloadErrorStopped = -3;

// One download request. The caller owns it and keeps it alive until the
// download has finished; the user fields are never read by the downloader.
class QBaseDownloadInfo
{
public:
    QBaseDownloadInfo() = default;
    QBaseDownloadInfo(const QBaseDownloadInfo&) = default;
    QBaseDownloadInfo& operator=(const QBaseDownloadInfo&) = default;
    virtual ~QBaseDownloadInfo() = default;

    // Empties the texts and the user values; the expected MD5 stays.
    virtual void reset();

    QString downloadUrl;
    QString userText;
    // Where the finished file ends up; with extraction, the archive.
    QString filePath;
    QString unzipPath;
    qint64 userValue1 = 0;
    qint64 userValue2 = -1;
    qint64 userValue3 = 0;
    qint64 userValue4 = 0;
    // Hexadecimal MD5 of the whole file; empty means no check.
    QString md5;
};
Q_DECLARE_METATYPE(QBaseDownloadInfo)
Q_DECLARE_METATYPE(const QBaseDownloadInfo*)
