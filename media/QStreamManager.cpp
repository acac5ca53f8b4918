/*
 * Stateless codec helpers for one file at a time. Each helper opens a codec stream on a path or a
 * backup node, uses it, and releases it before returning. getPlayStream is the exception: it hands
 * its stream to the caller. getFileSuffix reuses getPlayStream, so nodes refused there also get no
 * suffix.
 */
#include "QStreamManager.h"

#include "MMLog.h"
#include "QCodecPicture.h"
#include "QTKMediaInterface.h"
#include "QBaseIOSFileNode.h"
#include "ravel_codec.h"

#include <QImage>

#include <new>

namespace {

constexpr int kStreamFlags = 0;

devcodec_stream_t* toStream(void* stream)
{
    return static_cast<devcodec_stream_t*>(stream);
}

} // namespace

QImage* QStreamManager::getStreamImage(void* stream, int width, int height)
{
    // A thumbnail is the frame at a third of the media.
    return QTKMediaInterface::getStreamImage(stream, false, width, height, 1.0 / 3);
}

QImage* QStreamManager::getStreamImage(const char* path, int width, int height)
{
    // A null path returns null before any codec call.
    if (!path)
        return nullptr;
    devcodec_stream_t* stream = devcodec_stream_open_file(path, kStreamFlags);
    QImage* image = getStreamImage(stream, width, height);
    devcodec_stream_release(stream);
    return image;
}

QImage* QStreamManager::getStreamImage(const char* path, int width, int height, bool* late)
{
    // Only the second call's answer counts: it is made after the thumbnail attempt. late is set
    // only when that answer is 1 and no usable image came back.
    devcodec_worker_refused_for_time();
    QImage* image = getStreamImage(path, width, height);
    *late = devcodec_worker_refused_for_time() == 1 && (!image || image->isNull());
    return image;
}

void* QStreamManager::getPlayStream(const char* path)
{
    return path ? devcodec_stream_open_file(path, kStreamFlags) : nullptr;
}

void* QStreamManager::getPlayStream(QBaseIOSFileNode* node)
{
    if (!node)
        return nullptr;
    // The path and hash are logged before the protected and in-stream check, so refused requests
    // also leave a log line.
    const std::string path = node->getSourceFilePath();
    MMLog("[UI] Play Info:[Path:%s];[Hash:%s] ", path.c_str(), node->getHash().c_str());
    if (node->getIsStreamFile() || node->getIsProtected())
        return nullptr;
    return devcodec_stream_open_file(path.c_str(), kStreamFlags);
}

QString QStreamManager::getFileSuffix(QBaseIOSFileNode* node)
{
    devcodec_stream_t* stream = toStream(getPlayStream(node));
    if (!stream)
        return QString();
    QString suffix;
    if (QCodecPicture::ProberPtr prober = QCodecPicture::openProber(stream)) {
        // FFmpeg names a demuxer by its aliases ("mov,mp4,m4a,...") and its
        // picture readers "<name>_pipe"; a file suffix takes the first alias.
        QString name = QString::fromUtf8(devcodec_prober_format_name(prober.get())).section(',', 0, 0).toLower();
        // Examples: "mov,mp4,m4a" becomes ".mov", "png_pipe" becomes ".png", and "mjpeg" becomes
        // ".jpg". No suffix is given when the prober yields no name.
        if (name.endsWith(QLatin1String("_pipe")))
            name.chop(5);
        if (name == QLatin1String("mjpeg"))
            name = QStringLiteral("jpg");
        if (!name.isEmpty())
            suffix = '.' + name;
    }
    devcodec_stream_release(stream);
    return suffix;
}

char* QStreamManager::getHashFileData(const char* path, bool skip, qint64& size)
{
    if (skip || !path)
        return nullptr;
    devcodec_stream_t* stream = devcodec_stream_open_file(path, kStreamFlags);
    if (!stream)
        return nullptr;
    // A size below 1 returns null with size left at that value.
    size = devcodec_stream_size(stream);
    char* data = nullptr;
    if (size >= 1) {
        // The size is the stream's own, never one read from the file's content.
        data = new (std::nothrow) char[static_cast<size_t>(size)];
        // Reads may come back short, so the loop continues until the whole size is in. A zero or
        // negative read stops it, and size then becomes the bytes actually read. A failed
        // allocation returns null with size 0.
        qint64 done = 0;
        while (data && done < size) {
            const int64_t got = devcodec_stream_read(stream, data + done, size - done);
            if (got <= 0)
                break;
            done += got;
        }
        size = done;
    }
    devcodec_stream_release(stream);
    return data;
}

void QStreamManager::freeHashFileData(char* data)
{
    // Pairs with the new[] in getHashFileData, so it is the only correct way to free that buffer.
    delete[] data;
}
