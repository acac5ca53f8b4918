/*
 * Downloads one file per request with libcurl. prepare checks the request, opens or resumes target
 * + "_tmp" and makes a curl handle. complete does the rest, either on the worker thread
 * (StartDownload through run) or, without signals, on the caller's thread (StartDownloadNoAsync).
 * complete runs the transfer, then checks the response code and MD5, renames the file into place
 * and, when asked, unzips it; its write callback feeds the optional data delegate and the file,
 * and its progress callback updates atomic counters. A 100 ms timer on the object's own thread
 * emits those counters, and StopDownload clears m_running so the next progress callback aborts the
 * transfer.
 */
#include "QDownloadUnzipClass.h"

#include "MMLog.h"
#include "QBaseDownloadDataDelegate.h"
#include "QFileUtil.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Added to the target path in prepare and cut off again in moveIntoPlace and removeTmpFile; a file
// left under any other suffix is never resumed.
constexpr const char* kTmpSuffix = "_tmp";
constexpr int kTimerIntervalMs = 100;
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kMaxRedirects = 5;
// Counts every try of curl_easy_perform, the first one included, and only a connection failure
// leads to another try.
constexpr int kConnectAttempts = 3;
constexpr const char* kUserAgent =
    "User-Agent: Mozilla/5.0 (Macintosh; Intel Mac OS X x.y; rv:42.0) Gecko/20100101 Firefox/42.0";

// Frees the whole chain: curl_slist_append keeps returning the head, so owning the head owns every
// header appended after it.
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// Turns libcurl's integer xferinfo callback into the double-based ProgressHandle; a nonzero return
// from it aborts the transfer.
int transferInfo(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                 curl_off_t uploadNow)
{
    return QDownloadUnzipClass::ProgressHandle(user, double(downloadTotal), double(downloadNow), double(uploadTotal),
                                               double(uploadNow));
}

// Addresses can carry tokens: the log gets them without query and user.
QByteArray loggableUrl(const QString& url)
{
    return QUrl(url).toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toUtf8();
}

// Stopped is not counted as final here, since StopDownload stops the timer itself.
bool isFinalState(int state)
{
    return state == MMDownloadStateFinished || state == MMDownloadStateFailed;
}

// The temporary file of an earlier run, for appending: only a regular file of
// the user's own with no other name. A link, or a file another user put at the
// name, would take the download's bytes into a file that is not ours.
int openOwnFile(const QString& path)
{
    // Not blocking: a FIFO at the name is refused, not waited on.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A missing file, a symbolic link (refused by O_NOFOLLOW) or a FIFO without a reader (refused
    // under O_NONBLOCK) all end here, and the caller then makes a new file.
    if (fd < 0)
        return -1;
    struct stat status {};
    // The checks use the opened descriptor rather than the path, so the file tested is the very
    // file that will be written; a link count of 1 rules out a hard link under another name.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1)
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

// curl_easy_init can return null; prepare reports that as failure, and the destructor cleans up
// only a real handle.
struct QDownloadUnzipClass::CurlHandle {
    CURL* handle = curl_easy_init();
    ~CurlHandle()
    {
        if (handle)
            curl_easy_cleanup(handle);
    }
};

// The registrations let these types travel in queued signals, since the worker thread emits while
// receivers live elsewhere; the timer drives the progress signal from the object's own thread.
QDownloadUnzipClass::QDownloadUnzipClass(QObject* parent)
    : QThread(parent)
{
    qRegisterMetaType<QBaseDownloadInfo>("QBaseDownloadInfo");
    qRegisterMetaType<MMDownloadState>("MMDownloadState");
    qRegisterMetaType<const QBaseDownloadInfo*>("const QBaseDownloadInfo*");
    connect(&m_progressTimer, &QTimer::timeout, this, &QDownloadUnzipClass::onProTimer);
}

// Stop first so the transfer and extraction end, then wait, which returns at once when no thread
// runs, and only then drop the handle and the file the worker used.
QDownloadUnzipClass::~QDownloadUnzipClass()
{
    StopDownload();
    wait();
    dropRequest();
}

QBaseDownloadInfo* QDownloadUnzipClass::GetDownloadInfo()
{
    return m_info;
}

// Releases what the last request set up; m_info is only forgotten, never deleted, and resetting
// m_file closes the temporary file.
void QDownloadUnzipClass::dropRequest()
{
    m_curl.reset();
    m_info = nullptr;
    m_url.clear();
    m_tmpPath.clear();
    m_unzipPath.clear();
    m_file.reset();
}

// Refuses a request without address or target, and any request while a download runs. After the
// file has opened, a later false return leaves the file and state until the next prepare or the
// destructor drops them.
bool QDownloadUnzipClass::prepare(QBaseDownloadInfo* info, bool resume)
{
    if (!info || info->downloadUrl.isEmpty() || info->filePath.isEmpty() || m_running)
        return false;
    // A worker that has reported its end may still be leaving run(); a
    // thread still running would not start again.
    wait();
    dropRequest();
    // Progress restarts at the base, e.g. 0 with the default ratio.
    m_progress = m_base;
    m_info = info;
    m_url = info->downloadUrl;
    m_tmpPath = info->filePath + QLatin1String(kTmpSuffix);
    m_unzipPath = info->unzipPath;

    if (!QDir().mkpath(QFileInfo(m_tmpPath).absolutePath()))
        return false;
    if (!openTmpFile(resume))
        return false;
    // Reset before the first write callback; m_firstBlock makes onWrite check once per transfer
    // for a server that ignored the range.
    m_writeFailed = false;
    m_firstBlock = true;
    if (m_delegate)
        m_delegate->beginData();
    if (m_needUncompress && !QDir().mkpath(m_unzipPath))
        return false;
    // The handle is made last, so a true return means an open temporary file, a usable handle and,
    // when extraction is on, an existing unzip directory.
    m_curl = std::make_unique<CurlHandle>();
    return m_curl->handle != nullptr;
}

bool QDownloadUnzipClass::openTmpFile(bool resume)
{
    // Unbuffered, so that a block the disk does not take is seen at once.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;
    m_file = std::make_unique<QFile>(m_tmpPath);
    // With resume set, an earlier file is kept only if openOwnFile accepts it. QFile then takes
    // the descriptor and closes it along with itself; if QFile refuses it, the descriptor is
    // closed here.
    const int own = resume ? openOwnFile(m_tmpPath) : -1;
    bool opened = own >= 0 && m_file->open(own, mode, QFileDevice::AutoCloseHandle);
    if (own >= 0 && !opened)
        ::close(own);
    if (!opened) {
        // Whatever else is at the name goes (a link itself, never its target).
        removeFile(m_tmpPath);
        opened = QFileUtil::createPrivateFile(*m_file, mode);
    }
    // Device and inode come from the open descriptor, so moveIntoPlace can tell later whether the
    // name still leads to this same file.
    struct stat status {};
    if (!opened || ::fstat(m_file->handle(), &status) != 0) {
        MMLog("[UI] Cannot open the download's temporary file");
        m_file.reset();
        return false;
    }
    m_tmpDevice = status.st_dev;
    m_tmpInode = status.st_ino;
    return true;
}

// Runs only after prepare succeeded. m_stop is cleared so an earlier stop does not halt this run's
// extraction, and the sizes stay zero until the first progress callback.
void QDownloadUnzipClass::markStarted()
{
    m_running = true;
    m_stop = false;
    m_state = MMDownloadStateDownloading;
    m_totalSize = 0;
    m_downloadedSize = 0;
}

// markStarted runs before start, so the worker and any new prepare already see m_running set; the
// timer then emits progress every 100 ms until a final state.
bool QDownloadUnzipClass::StartDownload(QBaseDownloadInfo* info, bool resume)
{
    if (!prepare(info, resume))
        return false;
    markStarted();
    if (!m_progressTimer.isActive())
        m_progressTimer.start(kTimerIntervalMs);
    MMLog("[UI] StartDownload--->:%s", loggableUrl(m_url).constData());
    start(QThread::InheritPriority);
    return true;
}

bool QDownloadUnzipClass::StartDownloadNoAsync(QBaseDownloadInfo* info, bool resume)
{
    // Checked before prepare, because prepare may remove the earlier file and make a new one; the
    // result goes only to the debug log.
    const bool leftOver = info && QFile::exists(info->filePath + QLatin1String(kTmpSuffix));
    if (!prepare(info, resume))
        return false;
    if (leftOver)
        qDebug() << "A temporary file of an earlier download is there:" << m_tmpPath;
    markStarted();
    MMLog("[UI] StartDownload--NoAsync->:%s", loggableUrl(m_url).constData());
    // Without signals the outcome is read back from m_state: true only for Finished, meaning the
    // file is in place and, when asked, extracted.
    complete(false);
    return m_state == MMDownloadStateFinished;
}

// Once m_running is false, the progress callback returns -1 and libcurl aborts, while m_stop goes
// to the extraction; complete then sees state Stopped and reports it. Nothing happens when no
// download runs.
bool QDownloadUnzipClass::StopDownload()
{
    if (!m_running)
        return true;
    qDebug() << "-------StopDownload------" << this;
    if (m_progressTimer.isActive())
        m_progressTimer.stop();
    {
        QMutexLocker lock(&m_mutex);
        m_running = false;
        m_stop = true;
        m_state = MMDownloadStateStopped;
    }
    wait();
    return true;
}

void QDownloadUnzipClass::setNeedUncompress(bool need)
{
    m_needUncompress = need;
}

int QDownloadUnzipClass::downloadErrorCode()
{
    return m_errorCode;
}

void QDownloadUnzipClass::getDownloadSize(double& total, double& downloaded)
{
    total = m_totalSize;
    downloaded = m_downloadedSize;
}

void QDownloadUnzipClass::setDataDelegate(QBaseDownloadDataDelegate* delegate)
{
    m_delegate = delegate;
}

void QDownloadUnzipClass::setProgressRatio(double extractionShare, double downloadShare, double base)
{
    m_extractionShare = extractionShare;
    m_downloadShare = downloadShare;
    m_base = base;
}

// Reads the file in one pass; toHex gives 32 lower-case hex digits, which complete compares
// case-insensitively with the expected MD5.
QString QDownloadUnzipClass::getMd5String(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// QFileInfo::exists follows links and says false for a dangling one, so isSymLink catches that
// case; QFile::remove takes away the link, not its target.
void QDownloadUnzipClass::removeFile(QString path)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        QFile::remove(path);
}

void QDownloadUnzipClass::removeTmpFile(QString path)
{
    removeFile(path + QLatin1String(kTmpSuffix));
}

QString QDownloadUnzipClass::downloadUrlToPercentEncoding(QString url)
{
    const QString name = QUrl(url).fileName(QUrl::FullyDecoded);
    if (name.isEmpty())
        return url;
    return url.remove(name) + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

void QDownloadUnzipClass::run()
{
    complete(true);
}

long QDownloadUnzipClass::transfer()
{
    if (!m_curl)
        return -1;
    CURL* handle = m_curl->handle;
    // The offset is the size of the file opened for appending: 0 for a new file, otherwise the
    // byte at which the Range request starts.
    m_resumeOffset = m_file ? double(m_file->size()) : 0.0;
    const QByteArray url = m_url.toUtf8();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    // No limit on the whole transfer, only 30 s for the connection; NOSIGNAL keeps libcurl from
    // using signals, which matters when it runs off the main thread.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // An error page never lands in the temporary file.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &QDownloadUnzipClass::WriteHandle);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &transferInfo);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);

    // The header list must outlive curl_easy_perform, so it is owned here until the function
    // returns.
    HeaderList headers(curl_slist_append(nullptr, kUserAgent));
    curl_slist* list = curl_slist_append(headers.get(), "Accept: */*");
    if (m_resumeOffset > 0) {
        // E.g. 1000 bytes on disk give "Range:bytes=1000-", which asks for the rest of the file.
        const QByteArray range = QStringLiteral("Range:bytes=%1-").arg(qint64(m_resumeOffset)).toLatin1();
        list = curl_slist_append(list, range.constData());
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);

    const long code = performWithRetry(handle);
    // The handle ends with the transfer, whatever its outcome.
    m_curl.reset();
    return code;
}

// Returns the HTTP status after a finished perform, or -1 for any libcurl error, which complete
// treats like a bad status.
long QDownloadUnzipClass::performWithRetry(void* handle)
{
    CURLcode result = CURLE_OK;
    for (int attempt = 1; attempt <= kConnectAttempts; ++attempt) {
        result = curl_easy_perform(handle);
        if (result != CURLE_COULDNT_CONNECT)
            break;
        if (attempt == 1)
            MMLog("[UI] Download res:CURLE_COULDNT_CONNECT 2222");
        else if (attempt == kConnectAttempts)
            MMLog("[UI] Download res:CURLE_COULDNT_CONNECT 3333");
    }
    if (result != CURLE_OK) {
        MMLog("[UI] curl_easy_perform res:%d", int(result));
        return -1;
    }
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

size_t QDownloadUnzipClass::WriteHandle(char* data, size_t size, size_t count, void* user)
{
    return static_cast<QDownloadUnzipClass*>(user)->onWrite(data, size, count);
}

// Each block goes through the delegate when there is one, which may change its length, and then to
// the file; without a file, the bytes are taken and dropped.
size_t QDownloadUnzipClass::onWrite(char* data, size_t size, size_t count)
{
    const size_t n = size * count;
    if (!m_file)
        return n;
    if (m_firstBlock) {
        m_firstBlock = false;
        // A server that ignores the range sends the whole file again.
        long code = 0;
        curl_easy_getinfo(m_curl->handle, CURLINFO_RESPONSE_CODE, &code);
        // A 200 to a range request carries the whole file, so the file is emptied and the offset
        // set to 0, which also makes onProgress count from zero.
        if (m_resumeOffset > 0 && code == 200) {
            m_resumeOffset = 0;
            if (!m_file->resize(0))
                m_writeFailed = true;
        }
    }
    const char* out = data;
    int length = int(n);
    // inputData hands over the raw block; outputData returns the bytes to write and sets length,
    // and releaseOutput frees them after the write.
    if (m_delegate) {
        m_delegate->inputData(data, int(n));
        out = m_delegate->outputData(length);
    }
    // After the first failed write, no further block is written.
    if (!m_writeFailed && length > 0 && m_file->write(out, length) != length)
        m_writeFailed = true;
    if (m_delegate)
        m_delegate->releaseOutput(length);
    // Telling libcurl that less was taken ends the transfer with an error.
    return m_writeFailed ? 0 : n;
}

int QDownloadUnzipClass::ProgressHandle(void* user, double downloadTotal, double downloadNow, double, double)
{
    return static_cast<QDownloadUnzipClass*>(user)->onProgress(downloadTotal, downloadNow);
}

// With offset 1000, 500 of 1500 bytes received and the default shares, the fraction is 1500/2500 =
// 0.6 and the progress is 0 + 0.6 × 95 = 57. A zero downloadNow shows sizes of 0 and the base
// progress. Returning -1 once m_running is cleared aborts the transfer.
int QDownloadUnzipClass::onProgress(double& downloadTotal, double& downloadNow)
{
    const double offset = m_resumeOffset;
    double fraction = 0;
    if (downloadTotal > 0)
        fraction = (offset + downloadNow) / (offset + downloadTotal);
    if (downloadNow != 0) {
        m_totalSize = downloadTotal + offset;
        m_downloadedSize = offset + downloadNow;
    } else {
        m_totalSize = 0;
        m_downloadedSize = 0;
    }
    m_progress = m_base + (downloadNow > 0 ? qMin(fraction, 100.0) * m_downloadShare : 0.0);
    return m_running ? 0 : -1;
}

// Runs after every transfer: finishInput lets the delegate flush what it still holds, which is
// written before the file closes; a failed write here still fails the download.
void QDownloadUnzipClass::finishFile()
{
    if (!m_file)
        return;
    if (m_delegate) {
        m_delegate->finishInput();
        int length = 0;
        const char* out = m_delegate->outputData(length);
        if (length > 0 && m_file->write(out, length) != length)
            m_writeFailed = true;
        m_delegate->releaseOutput(length);
    }
    m_file->close();
    m_file.reset();
}

// Steps in order: transfer, flush and close, stop check, status check, MD5, rename, optional
// extraction; each failure ends in finish, which frees the downloader for the next request.
void QDownloadUnzipClass::complete(bool withSignals)
{
    const long code = transfer();
    finishFile();
    // State Stopped comes only from StopDownload, which has already cleared m_running, so only the
    // report is left.
    if (m_state == MMDownloadStateStopped) {
        reportStopped(withSignals);
        return;
    }
    MMLog("[UI] Download res:%ld", code);
    // A final redirect (3xx) brought no file; a 304 leaves the old one alone.
    if (code < 200 || code > 299 || m_writeFailed) {
        m_errorCode = kDownloadErrorTransfer;
        finish(MMDownloadStateFailed, withSignals);
        return;
    }
    if (m_info && !m_info->md5.isEmpty()
        && getMd5String(m_tmpPath).compare(m_info->md5, Qt::CaseInsensitive) != 0) {
        // The temporary file stays for a look; the downloader is free again.
        finish(MMDownloadStateFailed, withSignals);
        return;
    }
    // Downloaded is reported before the rename; a failed rename still turns the run into Failed.
    m_state = MMDownloadStateDownloaded;
    report(MMDownloadStateDownloaded, withSignals);
    if (!moveIntoPlace()) {
        m_errorCode = kDownloadErrorTransfer;
        finish(MMDownloadStateFailed, withSignals);
        return;
    }
    if (!m_needUncompress) {
        finish(MMDownloadStateFinished, withSignals);
        return;
    }
    m_state = MMDownloadStateExtracting;
    // The archive is the final file, just renamed; m_info is set because prepare refuses a null
    // request.
    const QString archive = m_info->filePath;
    // m_stop is handed to the extraction; StopDownload sets it.
    const bool ok = MMZipArchive::UnzipFileAtPath(archive.toUtf8().constData(), m_unzipPath.toUtf8().constData(),
                                                  &QDownloadUnzipClass::UnZipProgressHandler,
                                                  &QDownloadUnzipClass::UnZipCompletionHandler, this, &m_stop);
    // The archive is removed whether or not extraction succeeded.
    removeFile(archive);
    if (m_state == MMDownloadStateStopped) {
        reportStopped(withSignals);
        return;
    }
    if (!ok)
        m_errorCode = kDownloadErrorExtraction;
    finish(ok ? MMDownloadStateFinished : MMDownloadStateFailed, withSignals);
}

bool QDownloadUnzipClass::moveIntoPlace()
{
    // Only the file this download wrote goes into place, never what was put at its name since.
    const QByteArray tmp = QFile::encodeName(m_tmpPath);
    struct stat status {};
    // lstat does not follow links, so a link now at the name fails the regular-file test; device
    // and inode must match what openTmpFile recorded.
    if (::lstat(tmp.constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_dev != m_tmpDevice
        || status.st_ino != m_tmpInode) {
        MMLog("[UI] The download's temporary file was replaced");
        return false;
    }
    // A rename replaces what is at the target, a link too, in one step.
    const QString finalPath = m_tmpPath.left(m_tmpPath.lastIndexOf(QLatin1String(kTmpSuffix)));
    // E.g. "/d/a.zip_tmp" becomes "/d/a.zip".
    return std::rename(tmp.constData(), QFile::encodeName(finalPath).constData()) == 0;
}

void QDownloadUnzipClass::finish(MMDownloadState state, bool withSignals)
{
    m_state = state;
    report(state, withSignals);
    if (withSignals)
        emit signalFinished(state, m_info);
    // Cleared last, after the signals, so a new StartDownload is refused until the outcome is out;
    // prepare's wait covers the rest of run.
    m_running = false;
}

void QDownloadUnzipClass::reportStopped(bool withSignals)
{
    // Leaves m_state and m_running as StopDownload set them.
    m_errorCode = kDownloadErrorStopped;
    report(MMDownloadStateStopped, withSignals);
    if (withSignals)
        emit signalFinished(MMDownloadStateStopped, m_info);
}

void QDownloadUnzipClass::report(MMDownloadState state, bool withSignals)
{
    if (withSignals)
        emit signalProgress(m_progress, state, m_info);
}

bool QDownloadUnzipClass::UnZipProgressHandler(const char*, long current, long total, void* user)
{
    return static_cast<QDownloadUnzipClass*>(user)->onUnZipProgress(current, total);
}

void QDownloadUnzipClass::UnZipCompletionHandler(const char*, bool ok, MMZipArchiveErrorCode, void* user)
{
    static_cast<QDownloadUnzipClass*>(user)->onUnZipCompletion(ok);
}

bool QDownloadUnzipClass::onUnZipProgress(long current, long total)
{
    const double start = m_base + m_downloadShare;
    // With total 4, current 2 and the default shares: 2 × 5 / 4 + 95 = 97.5. A total under 1 skips
    // the division and keeps the start value; the function always returns true.
    m_progress = total < 1 ? start : double(current) * m_extractionShare / double(total) + start;
    return true;
}

void QDownloadUnzipClass::onUnZipCompletion(bool ok)
{
    // On success, the progress becomes the sum of all shares, 0 + 95 + 5 = 100 by default; on
    // failure it keeps the last extraction value.
    if (ok)
        m_progress = m_base + m_downloadShare + m_extractionShare;
    emit signalProgress(m_progress, MMDownloadStateExtracted, m_info);
}

void QDownloadUnzipClass::onProTimer()
{
    // Read once, so the stop decision and the emitted state agree; a final state is emitted one
    // last time after the timer stops.
    const int state = m_state;
    if (isFinalState(state))
        m_progressTimer.stop();
    emit signalProgress(m_progress, MMDownloadState(state), m_info);
}
