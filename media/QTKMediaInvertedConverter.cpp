/*
 * Writes a copy of a video file on a worker thread through the codec library's converter, using
 * its "framedump" output, with the longer side at most 1280 pixels. startInvertConverter stores
 * the paths and size, lets beginJob end any earlier job, and starts the thread. run calls convert,
 * which polls the converter every 50 ms and emits rising percentages until the converter finishes
 * or m_stop is set. A stopped job deletes its partial output, and m_success ends true only when
 * the converter succeeded and no stop was asked.
 */
#include "QTKMediaInvertedConverter.h"

#include "QBaseConvertController.h"
#include "QTKMediaInterface.h"
#include "QTKProjectPath.h"
#include "ravel_codec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

// Cap on the longer output side; convert scales the shorter side by the same ratio.
constexpr int kLongestSide = 1280;
constexpr unsigned long kPollMs = 50;

} // namespace

QTKMediaInvertedConverter::QTKMediaInvertedConverter(QObject* parent) : QTKStoppableThread(parent) {}

QTKMediaInvertedConverter::~QTKMediaInvertedConverter()
{
    // Keeps the object from being destroyed while run still reads its members; stopJob returns at
    // once when no thread runs.
    stopInvertConverter();
}

QString QTKMediaInvertedConverter::getTempFileName(const QString& path)
{
    // One path always gives the same 32-character lower-case hex name, so every conversion of an
    // input uses one file name.
    return QString::fromLatin1(
        QCryptographicHash::hash((path + QStringLiteral("Inverted")).toUtf8(), QCryptographicHash::Md5).toHex());
}

QString QTKMediaInvertedConverter::getTempFileFullPath(const QString& path)
{
    QString folder = QTKProjectPath::getTempSavePath(QString(), QString()) + QStringLiteral("/Reverse");
    QTKProjectPath::formatPath(folder);
    // Permissions are set only when this call created the folder; a folder that already exists
    // keeps its own.
    if (!QDir(folder).exists() && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString full = QStringLiteral("%1/%2").arg(folder, getTempFileName(path));
    QTKProjectPath::formatPath(full);
    return full;
}

bool QTKMediaInvertedConverter::startInvertConverter(QString inPath, QString outPut, int videoW, int videoH)
{
    // Must come before the members are written, because beginJob waits for a thread that may still
    // be reading the old paths.
    beginJob();
    m_success = false;
    m_inPath = inPath;
    m_outPath = outPut;
    m_videoW = videoW;
    m_videoH = videoH;
    QTKProjectPath::formatPath(m_inPath);
    QTKProjectPath::formatPath(m_outPath);
    // Always returns true; the outcome is read through getIsSuccessed once emitFinish arrives.
    start(QThread::InheritPriority);
    return true;
}

bool QTKMediaInvertedConverter::stopInvertConverter()
{
    return stopJob();
}

void QTKMediaInvertedConverter::run()
{
    const bool success = convert();
    // A stopped job can leave a partial file behind, so the output path is removed, even when
    // convert failed before writing anything.
    if (m_stop)
        QFile::remove(m_outPath);
    m_success = success && !m_stop;
    finishJob();
}

bool QTKMediaInvertedConverter::convert()
{
    devcodec_converter_t* converter = devcodec_converter_create(-1);
    devcodec_param_t* param = devcodec_param_create();
    // Without a positive width and height, the param gets no size, codec or quality, and those are
    // left to the converter.
    if (m_videoW > 0 && m_videoH > 0) {
        const int larger = qMax(m_videoW, m_videoH);
        if (larger > kLongestSide) {
            // The references write back into m_videoW and m_videoH. Example: 1920x1080 gives
            // 1080*1280/1920 = 720 and 1280x720. 1000x1500 gives 1000*1280/1500 = 853, which is
            // raised to 854, and 854x1280.
            int& longSide = m_videoW >= m_videoH ? m_videoW : m_videoH;
            int& shortSide = m_videoW >= m_videoH ? m_videoH : m_videoW;
            shortSide = shortSide * kLongestSide / larger;
            if (shortSide % 2)
                ++shortSide;
            longSide = kLongestSide;
        }
        devcodec_param_set_pair(param, "video_size", m_videoW, m_videoH);
        // Scaling always leaves both sides even, so only an unscaled size can take the kMJpeg
        // branch with quality 90.
        const bool even = m_videoW % 2 == 0 && m_videoH % 2 == 0;
        devcodec_param_set_pair(param, "codec_ids", even ? QBaseConvertController::kH264 : QBaseConvertController::kMJpeg,
                                TK_MEDIA_COM::kNoFormat);
        devcodec_param_set_int(param, "video_quality", even ? 60 : 90);
    }
    auto* stream = static_cast<devcodec_stream_t*>(
        QTKMediaInterface::createDecryptStream(m_inPath.toUtf8().constData(), 0));
    // The stream is released right after the open attempt, whether or not the open succeeded.
    bool success = stream
        && devcodec_converter_open_stream(converter, stream, m_outPath.toUtf8().constData(), "framedump", param) == 1;
    devcodec_stream_release(stream);
    success = success && devcodec_converter_start(converter);
    int lastProgress = 0;
    while (success && !devcodec_converter_is_finished(converter)) {
        // Closing here ends the conversion before the loop is left with success false.
        if (m_stop) {
            devcodec_converter_close(converter);
            success = false;
            break;
        }
        int64_t done = 0;
        int64_t total = 0;
        devcodec_converter_progress(converter, &done, &total);
        // Example: 150 done of 600 gives 25. A total of 0 gives 0. The cap keeps an overshooting
        // done at 100. Only a rise is emitted, so repeated or lower values send nothing.
        const int progress = total > 0 ? static_cast<int>(qMin<int64_t>(100, done * 100 / total)) : 0;
        if (progress > lastProgress) {
            lastProgress = progress;
            emit emitProgress(progress);
        }
        // Waits between checks instead of spinning a core.
        QThread::msleep(kPollMs);
    }
    // A loop that ended normally still fails when the converter reports no success.
    success = success && devcodec_converter_succeeded(converter);
    devcodec_param_release(param);
    devcodec_converter_close(converter);
    devcodec_converter_release(converter);
    return success;
}
