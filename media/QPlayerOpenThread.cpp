/*
 * Opens a codec player on a plain file, a keyed file or a web address, either on a worker thread
 * or on the calling thread. An asynchronous request goes through startOpen, which stops any open
 * still running and stores the request. It then creates the player on the calling thread, parks it
 * in m_opening and starts run(). run() opens the player, clears m_opening under m_openingLock, and
 * keeps the player in m_player only when it opened and no stop came. stopOpen and InterruptPlayer
 * reach a running open through that same parked pointer and lock, waking the codec's blocking
 * calls through its interrupt handle.
 */
#include "QPlayerOpenThread.h"

#include "QFileUtil.h"
#include "QTKMediaInterface.h"
#include "QTKProjectPath.h"
#include "ravel_codec.h"

#include <QDebug>
#include <QMutexLocker>

namespace {
// Streams whose reported size lies from 0 up to this limit are cached in memory; the others go to
// a file. The next three values are the URL stream's read-ahead, cache-block and short-seek buffer
// sizes.
constexpr int64_t kMemoryCacheLimit = 0x63FFFFF;
constexpr int64_t kReadAhead = 0x200000;
constexpr int64_t kCacheBlock = 0x20000;
constexpr int64_t kShortSeek = 0x40000;

devcodec_player_t* asPlayer(void* player)
{
    return static_cast<devcodec_player_t*>(player);
}
} // namespace

QPlayerOpenThread::QPlayerOpenThread(QObject* parent)
    : QThread(parent)
{
    // urlTempFile later appends the file name to this folder, so it must end in a separator.
    m_urlCacheFolder = QTKProjectPath::getTempSavePath(QString(), QString()) + "/UrlPlayTemp/";
    QTKProjectPath::formatPath(m_urlCacheFolder);
    // The temp folder is shared: a folder or link another user put there
    // is never used, nor changed; large addresses then play uncached.
    m_urlCacheFolderSafe = QFileUtil::createPrivateDirectory(m_urlCacheFolder);
}

QPlayerOpenThread::~QPlayerOpenThread()
{
    // The thread must not outlive its members, so a running open is interrupted and joined here.
    stopOpen();
}

void QPlayerOpenThread::resetOpen()
{
    // Clears the request state only; the parked player is not released here.
    m_stop = false;
    m_opening = nullptr;
}

void QPlayerOpenThread::stopOpen()
{
    // The flag is set before the interrupt, so run() and openOnStream see it once the blocked
    // codec call returns. wait() then joins the thread. When the thread is not running, nothing is
    // interrupted.
    m_stop = true;
    if (isRunning()) {
        InterruptPlayer();
        wait();
    }
}

void QPlayerOpenThread::InterruptPlayer()
{
    // Holding the lock stops run() from clearing the pointer, and then releasing the player,
    // between this load and the interrupt.
    QMutexLocker lock(&m_openingLock);
    if (void* opening = m_opening.load()) {
        qDebug() << "----Interrupt_EnableEx----";
        devcodec_interrupt(devcodec_player_interrupt_handle(asPlayer(opening)), 1);
    }
}

bool QPlayerOpenThread::setPlayFileForKey(QString path, uint key, uint width, uint height)
{
    // Always true: the outcome arrives later through the signals and getPlayer.
    startOpen(path, QString(), key, width, height);
    return true;
}

bool QPlayerOpenThread::setPlayUrlFileForKey(QString url, uint key, uint width, uint height)
{
    startOpen(QString(), url, key, width, height);
    return true;
}

void QPlayerOpenThread::startOpen(const QString& path, const QString& url, uint key, uint width, uint height)
{
    stopOpen();
    resetOpen();
    // Drops the previous result without releasing it, since a finished player already belongs to
    // the caller.
    m_player = nullptr;
    m_url = url;
    m_path = path;
    m_key = key;
    m_width = width;
    m_height = height;
    // Created before start() so that stopOpen can interrupt the open from its very first codec
    // call.
    m_opening = creatInitPlayer(!url.isEmpty());
    m_stop = false;
    start(QThread::InheritPriority);
}

void* QPlayerOpenThread::creatOpenPlayer(QString path, uint key, uint width, uint height)
{
    // On failure the new player is released and null is returned, so the caller owns a player only
    // when it opened.
    void* player = creatInitPlayer(false);
    if (openPlayer(player, path, key, width, height))
        return player;
    devcodec_player_release(asPlayer(player));
    return nullptr;
}

void* QPlayerOpenThread::creatOpenPlayerWithUrl(QString url, uint key, uint width, uint height)
{
    void* player = creatInitPlayer(true);
    if (openPlayerWithUrl(player, url, key, width, height))
        return player;
    devcodec_player_release(asPlayer(player));
    return nullptr;
}

bool QPlayerOpenThread::openPlayer(void* player, QString path, uint key, uint width, uint height)
{
    if (!player)
        return false;
    // Opening through the player's interrupt handle lets InterruptPlayer cut a slow file open
    // short.
    devcodec_stream_t* stream = devcodec_stream_open_file_interruptible(
        path.toUtf8().constData(), 0, devcodec_player_interrupt_handle(asPlayer(player)));
    // The keyed open writes the key it found into fileKey. Example: key 0 takes whatever the
    // header names, while key 5 against a header naming 7 fails below.
    quint32 fileKey = key;
    auto* media = static_cast<devcodec_stream_t*>(QTKMediaInterface::openKeyedStream(stream, key, &fileKey));
    if (!media)
        return false;
    // A key given must be the one a key header names; 0 takes the header's.
    if (key != 0 && fileKey != key) {
        // The keyed stream is released before failing, because openOnStream, which would otherwise
        // consume it, is not reached.
        devcodec_stream_release(media);
        return false;
    }
    return openOnStream(player, media, width, height);
}

bool QPlayerOpenThread::openPlayerWithUrl(void* player, QString url, uint key, uint width, uint height)
{
    Q_UNUSED(key)
    if (!player)
        return false;
    // Web addresses only: the codec refuses every other scheme, also behind a redirect.
    devcodec_stream_t* stream = devcodec_stream_open_url_interruptible(
        url.toUtf8().constData(), 0, devcodec_player_interrupt_handle(asPlayer(player)));
    if (!stream)
        return false;
    // A clip that fits is kept in memory; a larger one in a private file.
    devcodec_stream_t* cache = devcodec_stream_size(stream) >= 0 && devcodec_stream_size(stream) <= kMemoryCacheLimit
        ? devcodec_stream_cache_in_memory(stream)
        : devcodec_stream_cache_in_file(stream, urlTempFile().toUtf8().constData(), 0);
    // Example: a size of -1, meaning unknown, fails the first test and is cached in the file.
    devcodec_stream_release(cache);
    devcodec_stream_set_buffer(stream, DEVCODEC_BUFFER_READ_AHEAD, kReadAhead);
    devcodec_stream_set_buffer(stream, DEVCODEC_BUFFER_CACHE_BLOCK, kCacheBlock);
    devcodec_stream_set_buffer(stream, DEVCODEC_BUFFER_SHORT_SEEK, kShortSeek);
    return openOnStream(player, stream, width, height);
}

QString QPlayerOpenThread::urlTempFile() const
{
    return m_urlCacheFolderSafe ? m_urlCacheFolder + QStringLiteral("temp.dat") : QString();
}

bool QPlayerOpenThread::openOnStream(void* player, void* stream, uint width, uint height)
{
    auto* codecStream = static_cast<devcodec_stream_t*>(stream);
    // Checked right before the blocking player open, so a stop that arrived during the stream open
    // skips it. Either way the stream hold passed in is released here.
    if (m_stop) {
        devcodec_stream_release(codecStream);
        return false;
    }
    const int opened = devcodec_player_open_stream(asPlayer(player), codecStream, int(width), int(height), 0, 0);
    devcodec_stream_release(codecStream);
    return opened != 0;
}

void* QPlayerOpenThread::creatInitPlayer(bool url)
{
    // false gives -1 and true gives 3.
    return devcodec_player_create(4 * int(url) - 1);
}

void QPlayerOpenThread::initPlayerParam()
{
}

void QPlayerOpenThread::run()
{
    emit emitStartOpen();
    // Kept in a local because m_opening is cleared below while this player is still needed.
    void* opening = m_opening.load();
    bool opened = false;
    // A path wins over a URL; when both are empty, opened stays false and the player is released
    // below.
    if (!m_path.isEmpty())
        opened = openPlayer(opening, m_path, m_key, m_width, m_height);
    else if (!m_url.isEmpty())
        opened = openPlayerWithUrl(opening, m_url, m_key, m_width, m_height);
    {
        // The GUI thread may be interrupting this player right now.
        QMutexLocker lock(&m_openingLock);
        // After this, InterruptPlayer finds nothing, so releasing the player below cannot race
        // with an interrupt.
        m_opening = nullptr;
    }
    // A stop discards the player even when it opened.
    if (m_stop || !opened) {
        if (opening)
            devcodec_player_release(asPlayer(opening));
        opening = nullptr;
    }
    m_player = opening;
    initPlayerParam();
    // Read once so that the signal and the log line report the same outcome.
    const bool stopped = m_stop;
    if (stopped)
        emit emitStopedOpen();
    else
        emit emitFinishOpen();
    qDebug() << "QPlayerOpenThread----end2" << (stopped ? "true" : "false");
}
