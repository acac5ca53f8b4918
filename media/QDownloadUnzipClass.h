#pragma once

#include "IBaseDownload.h"
#include "MMZipArchive.h"
#include "QBaseDownloadInfo.h"

#include <QMutex>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <memory>

class QBaseDownloadDataDelegate;
class QFile;

// Downloads one file over HTTP(S) into target + "_tmp" on a thread of its
// own, resumes a stopped download, checks the MD5, moves the file into place
// and, when asked, extracts it as a zip archive. Progress and outcome go out
// as signals; peer and host certificates are always verified.
class QDownloadUnzipClass : public QThread, public IBaseDownload
{
    Q_OBJECT

public:
    explicit QDownloadUnzipClass(QObject* parent = nullptr);
    ~QDownloadUnzipClass() override;

    void run() override;
    QBaseDownloadInfo* GetDownloadInfo() override;
    bool StartDownload(QBaseDownloadInfo* info, bool resume) override;
    // The same work on the caller's thread, without timer and signals; true
    // when the file is in place (and extracted).
    virtual bool StartDownloadNoAsync(QBaseDownloadInfo* info, bool resume);
    // Stops a running download and waits for its thread.
    bool StopDownload() override;
    virtual void setNeedUncompress(bool need);
    virtual int downloadErrorCode();
    virtual void getDownloadSize(double& total, double& downloaded);
    virtual void setDataDelegate(QBaseDownloadDataDelegate* delegate);
    // The download moves the progress from base to base + download share,
    // the extraction on by the extraction share.
    void setProgressRatio(double extractionShare, double downloadShare, double base);

    // Lower-case hexadecimal MD5 of the file, empty when it cannot be read.
    static QString getMd5String(QString path);
    static void removeFile(QString path);
    static void removeTmpFile(QString path);
    // The address with its file name percent-encoded.
    static QString downloadUrlToPercentEncoding(QString url);

    static size_t WriteHandle(char* data, size_t size, size_t count, void* user);
    static int ProgressHandle(void* user, double downloadTotal, double downloadNow, double uploadTotal,
                              double uploadNow);
    size_t onWrite(char* data, size_t size, size_t count);
    int onProgress(double& downloadTotal, double& downloadNow);
    static bool UnZipProgressHandler(const char* path, long current, long total, void* user);
    static void UnZipCompletionHandler(const char* path, bool ok, MMZipArchiveErrorCode code, void* user);
    bool onUnZipProgress(long current, long total);
    void onUnZipCompletion(bool ok);

signals:
    void signalProgress(double progress, MMDownloadState state, const QBaseDownloadInfo* info);
    void signalFinished(MMDownloadState state, const QBaseDownloadInfo* info);

public slots:
    void onProTimer();

private:
    struct CurlHandle;
    bool prepare(QBaseDownloadInfo* info, bool resume);
    // Resumes the temporary file when asked and it is ours, else makes it anew.
    bool openTmpFile(bool resume);
    void markStarted();
    long transfer();
    long performWithRetry(void* handle);
    void finishFile();
    // The worker's steps after the transfer; signals only when asked.
    void complete(bool withSignals);
    bool moveIntoPlace();
    void extract();
    void finish(MMDownloadState state, bool withSignals);
    void reportStopped(bool withSignals);
    void report(MMDownloadState state, bool withSignals);
    void dropRequest();

    std::unique_ptr<CurlHandle> m_curl;
    QBaseDownloadInfo* m_info = nullptr;
    std::atomic_bool m_running{false};
    QString m_url;
    QString m_tmpPath;
    // The temporary file this download opened, to know it again at the rename.
    quint64 m_tmpDevice = 0;
    quint64 m_tmpInode = 0;
    QString m_unzipPath;
    std::atomic<double> m_resumeOffset{0};
    std::atomic<double> m_progress{0};
    std::atomic<double> m_totalSize{0};
    std::atomic<double> m_downloadedSize{0};
    bool m_needUncompress = true;
    std::atomic_bool m_stop{false};
    std::unique_ptr<QFile> m_file;
    bool m_writeFailed = false;
    bool m_firstBlock = true;
    std::atomic<int> m_state{MMDownloadStateIdle};
    std::atomic<int> m_errorCode{kDownloadErrorNone};
    QMutex m_mutex;
    QTimer m_progressTimer;
    QBaseDownloadDataDelegate* m_delegate = nullptr;
    double m_downloadShare = 95.0;
    double m_extractionShare = 5.0;
    double m_base = 0.0;
};
