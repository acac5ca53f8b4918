/*
 * Drives one conversion on this QThread. startConvert holds the controller, creates the codec
 * converter and starts run, which configures the parameters, opens and starts with fall-backs,
 * polls progress and ends through endRun. States reach m_convertState through the queued
 * changeState slot, so convertState lags the run's emits until the owner's event loop handles
 * them. A stop either sets m_stop and stops the codec directly, or hands the handle to a stop
 * thread while m_stopThreadBusy keeps run from closing it early. Subclasses change the job that is
 * polled through codecIs, codecProgress, stopCodec and stopTarget.
 */
#include "QTKConverter.h"

#include "MMLog.h"
#include "QBaseConvertController.h"
#include "QTKBaseStopThread.h"
#include "QUiCommonInterface.h"

#include <QDateTime>
#include <QFile>

namespace {

// Poll intervals: the paused interval is five times the converting one, and the stop-thread wait
// is three times it.
constexpr long long kPollUs = 100 * 1000;
constexpr long long kPausedPollUs = 500 * 1000;
constexpr long long kStopThreadPollUs = 300 * 1000;
// Pixels x tasks one encoder thread is given at most.
constexpr long long kPixelsPerThread = 132710400LL;
// The largest block copyOnly reads from an input stream at one time: 1 << 20 bytes.
constexpr qint64 kCopyChunk = 1 << 20;

QByteArray now()
{
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
}

} // namespace

QTKConverter::QTKConverter(QObject* parent) : QThread(parent)
{
    // These signals are emitted in run on the worker thread, so both connections queue to this
    // object's own thread. changeState and the converter release therefore happen later, in that
    // thread's event loop.
    connect(this, &QTKConverter::emitConvertState, this, &QTKConverter::changeState);
    connect(this, &QTKConverter::emitThreadFinish, this, &QTKConverter::convertFinished);
}

QTKConverter::~QTKConverter()
{
    stopConvert(true);
    delete m_stopThread;
    if (m_controller)
        m_controller->release();
    releaseConverter();
}

void QTKConverter::waitForStopThreadIdle()
{
    if (m_stopThread)
        m_stopThread->stopExecute();
}

void QTKConverter::releaseConverter()
{
    if (!m_converter)
        return;
    waitForStopThreadIdle();
    devcodec_converter_close(m_converter);
    devcodec_converter_release(m_converter);
    m_converter = nullptr;
}

void QTKConverter::setEnsureSuccess(bool ensure)
{
    m_ensureSuccess = ensure;
}

int QTKConverter::convertState() const
{
    return m_convertState;
}

int QTKConverter::convertProcessState() const
{
    return m_processState;
}

void QTKConverter::changeState(int state)
{
    m_convertState = state;
}

void QTKConverter::holdController(QBaseConvertController* controller)
{
    // The reference is taken before the old one is released, so passing the controller that is
    // already held never drops its count to zero in between.
    controller->addRef();
    if (m_controller)
        m_controller->release();
    m_controller = controller;
}

bool QTKConverter::startConvert(QBaseConvertController* controller)
{
    if (!controller || !controller->converterInfo())
        return false;
    // Waits for any earlier run to end before the controller and converter it uses are replaced.
    stopConvert(true);
    holdController(controller);
    // Reset here and set true again by run when it starts opening. Until then stopConvert closes
    // the handle instead of stopping it.
    m_converterWorking = false;
    m_stop = false;
    releaseConverter();
    m_converter = devcodec_converter_create(controller->isCreateSConverter() ? 0 : -1);
    // On failure the new controller stays held and no state is emitted.
    if (!m_converter)
        return false;
    emit emitConvertState(Started);
    start(QThread::InheritPriority);
    return true;
}

bool QTKConverter::stopConvert(bool bWaitThread)
{
    // While run is opening or converting, the codec is asked to stop and run ends when it sees
    // m_stop. Before that point, the handle is closed only when the caller waits. In both cases a
    // thread that is still running is flagged and joined when bWaitThread is set.
    if (m_converter && m_converterWorking) {
        m_stop = true;
        devcodec_converter_stop(m_converter);
        if (bWaitThread)
            wait();
    } else if (m_converter) {
        if (bWaitThread)
            devcodec_converter_close(m_converter);
        m_stop = true;
    }
    if (isRunning()) {
        m_stop = true;
        if (bWaitThread)
            wait();
    }
    return true;
}

bool QTKConverter::stopConvert()
{
    return stopConvert(true);
}

bool QTKConverter::pauseCodec()
{
    // Each call acts only on a job in the matching state. Example: pausing a converter that is
    // already paused returns false and emits no state.
    return m_converter && devcodec_converter_is_running(m_converter) && devcodec_converter_pause(m_converter);
}

bool QTKConverter::resumeCodec()
{
    return m_converter && devcodec_converter_is_paused(m_converter) && devcodec_converter_resume(m_converter);
}

bool QTKConverter::pauseConvert()
{
    if (!pauseCodec())
        return false;
    emit emitConvertState(Paused);
    return true;
}

bool QTKConverter::continueConvert()
{
    if (!resumeCodec())
        return false;
    emit emitConvertState(Converting);
    return true;
}

void* QTKConverter::stopTarget() const
{
    return m_converter;
}

bool QTKConverter::stopConvertInBackground()
{
    void* target = stopTarget();
    if (!target || !isRunning())
        return false;
    // The busy flag is set before the stop thread starts, so a run that reaches waitForStopThread
    // cannot pass it before stopThreadFinish clears it. A failed start clears it again below.
    m_stop = true;
    m_stopThreadBusy = true;
    if (getStopThread()->startExecute(target))
        return true;
    m_stopThreadBusy = false;
    return false;
}

bool QTKConverter::openConverter(void* param, QString format)
{
    QBaseConverterInfo* info = m_controller ? m_controller->converterInfo() : nullptr;
    if (!info || !m_converter)
        return false;
    auto* settings = static_cast<devcodec_param_t*>(param);
    const QByteArray container = format.toUtf8();
    const QByteArray output = info->outputPath.toUtf8();
    const QByteArray input = info->inputPath.toUtf8();
    const int item = static_cast<int>(info->subtitleValue.nFirstValue);
    devcodec_stream_t* inputStream = info->inputStream.get();
    devcodec_stream_t* outputStream = info->outputStream.get();
    int result = 0;
    // The first matching case wins. Example: with both an input and an output stream and item
    // selection set, open_to_stream is used and the item is ignored.
    if (info->hasSourceHandles()) {
        result = devcodec_converter_open_sources(m_converter, info->sources[0].get(), info->sources[1].get(),
                                                 info->sources[2].get(), output.constData(), outputStream,
                                                 container.constData(), settings);
    } else if (outputStream && inputStream) {
        result = devcodec_converter_open_to_stream(m_converter, inputStream, outputStream, container.constData(),
                                                   settings);
    } else if (outputStream && info->bItemSelect) {
        result = devcodec_converter_open_item_to_stream(m_converter, input.constData(), item, outputStream,
                                                        container.constData(), settings);
    } else if (outputStream) {
        // A stream on the input for this call only: the converter keeps its own hold.
        devcodec_stream_t* file = devcodec_stream_open_file(input.constData(), 0);
        result = file ? devcodec_converter_open_to_stream(m_converter, file, outputStream, container.constData(),
                                                          settings)
                      : 0;
        devcodec_stream_release(file);
    } else if (inputStream) {
        result = devcodec_converter_open_stream(m_converter, inputStream, output.constData(), container.constData(),
                                                settings);
    } else if (info->bItemSelect) {
        result = devcodec_converter_open_item(m_converter, input.constData(), item, output.constData(),
                                              container.constData(), settings);
    } else {
        result = devcodec_converter_open_file(m_converter, input.constData(), output.constData(),
                                              container.constData(), settings);
    }
    // Only a return of 1 counts as opened. A missing file stream leaves result at 0, which also
    // fails.
    return result == 1;
}

void QTKConverter::convertFinished()
{
    if (isRunning())
        return; // a finish queued by a run before the current one
    MMLog("convertFinished----->");
    releaseConverter();
}

QTKBaseStopThread* QTKConverter::creageStopThread()
{
    return new QTKConvertStopObject;
}

QTKBaseStopThread* QTKConverter::getStopThread()
{
    if (!m_stopThread) {
        m_stopThread = creageStopThread();
        // Direct: a run waiting for the stop thread must not depend on this object's event loop.
        connect(m_stopThread, &QTKBaseStopThread::emitStopFinished, this, &QTKConverter::stopThreadFinish,
                Qt::DirectConnection);
    }
    return m_stopThread;
}

void QTKConverter::stopThreadFinish()
{
    // Runs on the stop thread through the direct connection, which releases a run spinning in
    // waitForStopThread.
    m_stopThreadBusy = false;
}

bool QTKConverter::IsHighCpuEncID(unsigned int id)
{
    return id == QBaseConvertController::kHevc;
}

void QTKConverter::setStartConvertMaxInfo(int a, int b, int c, bool)
{
    // Example: a=1920, b=1080, c=4 gives 8294400, and 132710400 / 8294400 = 16. With c=100 the
    // quotient is 0, so the limit becomes 1, as it is when any factor is below 1.
    long long limit = 1;
    // Every factor is checked, and the product taken in 64 bits.
    if (a >= 1 && b >= 1 && c >= 1) {
        const long long quotient = kPixelsPerThread / (static_cast<long long>(a) * b * c);
        limit = quotient == 0 ? 1 : quotient;
    }
    // The limit never exceeds the machine's ideal thread count. Example: 16 becomes 8 on a machine
    // that reports 8.
    devcodec_set_thread_limit(static_cast<int>(qMin<long long>(limit, QThread::idealThreadCount())));
}

void QTKConverter::setAllFinishRestore()
{
    devcodec_set_thread_limit(0);
}

bool QTKConverter::copyOnly()
{
    QBaseConverterInfo* info = m_controller->converterInfo();
    devcodec_stream_t* stream = info->inputStream.get();
    // Without an input stream the file is copied by path. QFile::copy does not overwrite, so an
    // existing output makes it fail.
    if (!stream)
        return QFile::copy(info->inputPath, info->outputPath);
    QFile output(info->outputPath);
    if (!output.open(QIODevice::WriteOnly))
        return false;
    qint64 remaining = devcodec_stream_size(stream);
    // The buffer is sized min(size, 1 MiB). Example: a 300-byte stream gets one 300-byte read, and
    // a 5 MiB stream gets five 1 MiB reads. A size of 0 or below gives an empty buffer, no reads
    // and an empty output file.
    QByteArray buffer(static_cast<int>(qMin(remaining > 0 ? remaining : 0, kCopyChunk)), Qt::Uninitialized);
    while (remaining > 0) {
        const int64_t got = devcodec_stream_read(stream, buffer.data(), qMin<qint64>(remaining, buffer.size()));
        // The copy stops at the stream's reported size or at the first read that returns nothing.
        if (got <= 0)
            break;
        if (output.write(buffer.constData(), got) != got)
            return false;
        remaining -= got;
    }
    return true;
}

bool QTKConverter::isMp4Family(const QString& format)
{
    return format == QLatin1String("mp4") || format == QLatin1String("3gp") || format == QLatin1String("3g2");
}

bool QTKConverter::fallbackFormat(devcodec_param_t* param, QString* format) const
{
    const bool hasVideo = m_controller->converterVideoEncFormatID() != TK_MEDIA_COM::kNoFormat;
    const bool hasAudio = m_controller->converterAudioEncFormatID() != TK_MEDIA_COM::kNoFormat;
    if (hasVideo) {
        devcodec_param_set_pair(param, "codec_ids", QBaseConvertController::kH264,
                                hasAudio ? QBaseConvertController::kAac : TK_MEDIA_COM::kNoFormat);
        *format = QStringLiteral("mov");
        return true;
    }
    if (hasAudio) {
        devcodec_param_set_pair(param, "codec_ids", TK_MEDIA_COM::kNoFormat, QBaseConvertController::kMp3);
        // The task's AAC encoder name would not write MP3.
        devcodec_param_set_text(param, "audio_encoder", "");
        *format = QStringLiteral("mp3");
        return true;
    }
    return false;
}

void QTKConverter::clearSubtitles(devcodec_param_t* param, bool embeddedToo)
{
    // With embeddedToo the embedded stream selection is cleared; otherwise only the selection pair
    // is reset. Both cases turn burn-in off and empty the subtitle file.
    if (embeddedToo)
        devcodec_param_set_int(param, "subtitle_stream", -1);
    else
        devcodec_param_set_pair(param, "subtitle_selection", 0, 0);
    devcodec_param_set_int(param, "subtitle_burn_in", 0);
    devcodec_param_set_text(param, "subtitle_file", "");
}

void QTKConverter::trimWindow(long long* start, long long* length) const
{
    QBaseConverterInfo* info = m_controller->converterInfo();
    *start = info->trim.nStart;
    *length = info->trim.nLength;
    // The controller may change the start and length, so the values read from info are only its
    // input.
    m_controller->splitConvertTime(*start, *length);
}

bool QTKConverter::openWithFallbacks(devcodec_param_t* param, QString* format)
{
    *format = m_controller->converterFileFormat();
    if (openConverter(param, *format))
        return true;
    // A fall-back is tried only with ensure-success on. fallbackFormat rewrites both param and
    // format, so the caller gets back the container that opened.
    return m_ensureSuccess && fallbackFormat(param, format) && openConverter(param, *format);
}

bool QTKConverter::startOnce(const QString& format, devcodec_param_t* param, bool reopen)
{
    // The first attempt reuses the open from openWithFallbacks. Retries open again so the changed
    // param takes effect.
    if (reopen && !openConverter(param, format))
        return false;
    long long start = 0;
    long long length = 0;
    trimWindow(&start, &length);
    // The trim is set again on every attempt, because a reopen may reset it.
    devcodec_converter_set_trim(m_converter, start, length);
    MMLog("---Converter_Start--");
    return devcodec_converter_start(m_converter) == 1;
}

bool QTKConverter::startWithFallbacks(devcodec_param_t* param, const QString& format)
{
    if (startOnce(format, param, false))
        return true;
    // Only lossless or embedded-subtitle tasks get start retries, in this order: the subtitle
    // selection cleared, then the embedded stream cleared as well, then an MP4-family container
    // tried as mov.
    if (!m_controller->isLesslossConverter() && !m_controller->isEmbeddedSubtitles())
        return false;
    clearSubtitles(param, false);
    if (startOnce(format, param, true))
        return true;
    clearSubtitles(param, true);
    if (startOnce(format, param, true))
        return true;
    // Only mp4, 3gp and 3g2 are retried as mov; any other container ends the task as failed.
    return isMp4Family(format) && startOnce(QStringLiteral("mov"), param, true);
}

bool QTKConverter::codecIs(CodecQuery query) const
{
    switch (query) {
    case CodecQuery::Running:
        return devcodec_converter_is_running(m_converter);
    case CodecQuery::Paused:
        return devcodec_converter_is_paused(m_converter);
    case CodecQuery::Finished:
        return devcodec_converter_is_finished(m_converter);
    case CodecQuery::Stopped:
        return devcodec_converter_is_stopped(m_converter);
    case CodecQuery::Succeeded:
        return devcodec_converter_succeeded(m_converter);
    }
    return false;
}

void QTKConverter::codecProgress(int64_t* done, int64_t* total) const
{
    devcodec_converter_progress(m_converter, done, total);
}

void QTKConverter::stopCodec()
{
    devcodec_converter_stop(m_converter);
    devcodec_converter_close(m_converter);
    MMLog("------Converter_Stop(m_pConverter)--------");
}

bool QTKConverter::pollUntilEnd(bool* stopped)
{
    // Starts at the 1 that run emits first, so progress at or below 1 is never sent twice.
    int lastProgress = 1;
    for (;;) {
        // Finished is checked before the stop flag, so a job that ends while a stop is pending
        // still reports its real result.
        if (codecIs(CodecQuery::Finished))
            return codecIs(CodecQuery::Succeeded);
        if (m_stop && codecIs(CodecQuery::Running))
            stopCodec();
        // A flagged stop ends polling once the codec reports it stopped or no longer running, and
        // the caller learns of it through *stopped.
        if (m_stop && (codecIs(CodecQuery::Stopped) || !codecIs(CodecQuery::Running))) {
            *stopped = true;
            return false;
        }
        // No progress is read while paused; the loop only sleeps longer.
        if (codecIs(CodecQuery::Paused)) {
            QUiCommonInterface::Sleep(kPausedPollUs);
            continue;
        }
        int64_t done = 0;
        // total starts at 1 so the division below has a non-zero denominator if it comes back
        // unchanged.
        int64_t total = 1;
        codecProgress(&done, &total);
        emitRisingProgress(done, total, &lastProgress);
        QUiCommonInterface::Sleep(kPollUs);
    }
}

void QTKConverter::emitRisingProgress(int64_t done, int64_t total, int* last)
{
    // Example: done 250 of total 1000 gives 2500. A done value past total is capped at 10000.
    const int progress = static_cast<int>(qMin(float(kProgressEnd), float(done) * kProgressEnd / float(total)));
    if (progress > *last) {
        *last = progress;
        emit emitConvertProgress(progress);
    }
}

void QTKConverter::waitForStopThread()
{
    // Spins until stopThreadFinish clears the flag from the stop thread.
    while (m_stopThreadBusy) {
        MMLog("wait-------stop---thread");
        QUiCommonInterface::Sleep(kStopThreadPollUs);
    }
}

void QTKConverter::endRun(int state)
{
    m_processState = state;
    // Progress is sent at its end before the state on every ending, failure and stop included.
    emit emitConvertProgress(kProgressEnd);
    emit emitConvertState(state);
    // Queued to convertFinished, which releases the converter once this thread is no longer
    // running.
    emit emitThreadFinish();
}

void QTKConverter::run()
{
    MMLog("---run+++++++++++++start %s", now().constData());
    emit emitConvertProgress(1);
    devcodec_param_t* param = devcodec_param_create();
    QBaseConverterInfo* info = m_controller ? m_controller->converterInfo() : nullptr;
    bool stopped = false;
    bool success = false;
    if (info && info->bCopyOnly) {
        success = copyOnly();
    } else if (info) {
        m_controller->setIsMergConverter(false);
        m_controller->setOutputParamConfig(param);
        m_controller->setWatarmarkerConfig(param);
        m_controller->setChapter(param);
        m_controller->setVideoEffect(nullptr); // the codec library has no effect target
        m_controller->setAudioEffect(nullptr);
        m_controller->setAdvancedEffectConfig(param);
        emit emitConvertState(Configuring);
        // A stop set during configuration skips opening entirely.
        if (m_stop) {
            stopped = true;
        } else {
            // From here on, stopConvert stops the codec instead of closing it.
            m_converterWorking = true;
            QString format;
            if (openWithFallbacks(param, &format)) {
                emit emitConvertState(Opened);
                if (startWithFallbacks(param, format)) {
                    if (m_stop) {
                        stopped = true;
                    } else {
                        emit emitConvertState(Converting);
                        success = pollUntilEnd(&stopped);
                    }
                }
            }
        }
    }
    // A stop set at any point outranks both success and failure.
    stopped = stopped || m_stop;
    if (stopped)
        waitForStopThread();
    if (m_converter)
        devcodec_converter_close(m_converter);
    if (m_controller)
        m_controller->setAudioTag();
    devcodec_param_release(param);
    MMLog("---run+++++++++++++start ++++ %s", now().constData());
    // Precedence is Stopped, then Finished, then Failed.
    endRun(stopped ? Stopped : success ? Finished : Failed);
}
