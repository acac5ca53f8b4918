/*
 * Joins the inputs of several controllers into one output file through the codec library's merger.
 * startConvert ends any earlier merge, creates a merger and opens the output in the controller's
 * format, retrying with a fallback format when allowed, then starts it. Each addMergerTask appends
 * one input, and the first successful append starts the thread. run polls through pollUntilEnd
 * using the codecIs, codecProgress and stopCodec hooks, and ends as Stopped, Finished or Failed.
 * finishMerger marks the list complete and frees the merger only when no run is active.
 */
#include "QTKMergeConverter.h"

#include "QBaseConvertController.h"
#include "QTKBaseStopThread.h"

QTKMergeConverter::QTKMergeConverter(QObject* parent) : QTKConverter(parent) {}

QTKMergeConverter::~QTKMergeConverter()
{
    // The order matters: stopping the merger lets the polling run end, wait makes sure it has
    // ended, and only then can finishMerger release the merger.
    if (m_merger)
        devcodec_merger_stop(m_merger);
    stopFlag() = true;
    wait();
    finishMerger();
}

bool QTKMergeConverter::startConvert(QBaseConvertController* controller)
{
    QBaseConverterInfo* info = controller ? controller->converterInfo() : nullptr;
    if (!info)
        return false;
    // Waits for an earlier run and releases its merger, so m_merger can be replaced without
    // leaving an old one open.
    stopConvert(true);
    holdController(controller);
    m_mergeStarted = false;
    m_firstSubtitles.clear();
    m_outputPath = info->outputPath;
    m_merger = devcodec_merger_create(controller->isCreateSConverter() ? 0 : -1);
    devcodec_param_t* param = devcodec_param_create();
    controller->setIsMergConverter(true);
    controller->setOutputParamConfig(param);
    QString format = controller->converterFileFormat();
    bool opened = openOutput(param, format);
    // The fallback format is tried only when the first open failed and ensureSuccess allows it;
    // fallbackFormat rewrites format in place.
    if (!opened && ensureSuccess() && fallbackFormat(param, &format))
        opened = openOutput(param, format);
    // The param is released either way. On failure the merger stays set, to be released by
    // stopConvert or finishMerger.
    const bool started = opened && devcodec_merger_start(m_merger) == 1;
    devcodec_param_release(param);
    return started;
}

bool QTKMergeConverter::openOutput(devcodec_param_t* param, const QString& format)
{
    return devcodec_merger_open_output(m_merger, m_outputPath.toUtf8().constData(), format.toUtf8().constData(),
                                       param)
        == 1;
}

bool QTKMergeConverter::stopConvert(bool bWaitThread)
{
    if (m_merger) {
        if (bWaitThread)
            devcodec_merger_stop(m_merger);
        else
            stopFlag() = true;
        // A merge stopped before its first task never runs, so it ends here.
        if (!m_mergeStarted) {
            setProcessState(Stopped);
            emit emitConvertState(Stopped);
        }
    }
    // Without bWaitThread the flag is only raised, so a running thread keeps the merger and
    // finishMerger below leaves it set.
    if (isRunning()) {
        stopFlag() = true;
        if (bWaitThread)
            wait();
    }
    finishMerger();
    return true;
}

void QTKMergeConverter::finishMerger()
{
    if (!m_merger)
        return;
    devcodec_merger_finish(m_merger);
    if (isRunning())
        return; // the run polls it until its end
    // Waits for the stop helper, whose target is this merger, to be idle before the merger is
    // freed.
    waitForStopThreadIdle();
    devcodec_merger_release(m_merger);
    m_merger = nullptr;
}

void QTKMergeConverter::convertFinished() {}

bool QTKMergeConverter::appendTask(QBaseConvertController* controller, devcodec_param_t* param)
{
    QBaseConverterInfo* info = controller->converterInfo();
    // Both values start at 0 before trimWindow fills the part of the input to take.
    long long start = 0;
    long long length = 0;
    trimWindow(&start, &length);
    const QByteArray input = info->inputPath.toUtf8();
    // A selected item is added by its index, nFirstValue, instead of as a whole file.
    if (info->bItemSelect)
        return devcodec_merger_add_item(m_merger, input.constData(), static_cast<int>(info->subtitleValue.nFirstValue),
                                        start, length, param)
            == 1;
    return devcodec_merger_add_file(m_merger, input.constData(), start, length, param) == 1;
}

bool QTKMergeConverter::appendWithFallbacks(QBaseConvertController* controller, devcodec_param_t* param)
{
    const QString mov = QStringLiteral("mov");
    // Each attempt reopens the output as "mov", restarts the merger and appends again with the
    // same param.
    auto retry = [&] {
        return openOutput(param, mov) && devcodec_merger_start(m_merger) == 1 && appendTask(controller, param);
    };
    // There are up to three attempts: after clearSubtitles with false, after it with true, and a
    // third with the same param only for an MP4-family format.
    clearSubtitles(param, false);
    if (retry())
        return true;
    clearSubtitles(param, true);
    if (retry())
        return true;
    return isMp4Family(controller->converterFileFormat()) && retry();
}

int QTKMergeConverter::addMergerTask(QBaseConvertController* controller)
{
    // Returns 0 before startConvert has made a merger.
    if (!controller || !controller->converterInfo() || !m_merger)
        return 0;
    holdController(controller);
    devcodec_param_t* param = devcodec_param_create();
    controller->setOutputParamConfig(param);
    controller->setWatarmarkerConfig(param);
    const bool subtitled = !controller->isLesslossConverter() && controller->isEmbeddedSubtitles();
    // Only a task added after the first one is checked; if its embedded subtitles differ from the
    // first task's, it gets subtitle_stream -1.
    if (m_mergeStarted && subtitled && controller->getEmbedSubtitlesData() != m_firstSubtitles)
        devcodec_param_set_int(param, "subtitle_stream", -1);
    bool added = appendTask(controller, param);
    // Fallbacks apply only to the first task of a merge, and only when it is lossless or embeds
    // subtitles.
    if (!added && !m_mergeStarted && (controller->isLesslossConverter() || controller->isEmbeddedSubtitles()))
        added = appendWithFallbacks(controller, param);
    devcodec_param_release(param);
    if (!added)
        return 0;
    // The first successful subtitled task sets the data that later tasks are compared against.
    if (!m_mergeStarted && subtitled)
        m_firstSubtitles = controller->getEmbedSubtitlesData();
    m_mergeStarted = true;
    stopFlag() = false;
    // start is called for every added task; QThread::start does nothing on a thread that is
    // already running, so one run covers the whole merge.
    start(QThread::InheritPriority);
    return 1;
}

bool QTKMergeConverter::pauseCodec()
{
    // Pauses only a running merger and resumes only a paused one; otherwise the result is false
    // with no call made.
    return m_merger && devcodec_merger_is_running(m_merger) && devcodec_merger_pause(m_merger);
}

bool QTKMergeConverter::resumeCodec()
{
    return m_merger && devcodec_merger_is_paused(m_merger) && devcodec_merger_resume(m_merger);
}

void* QTKMergeConverter::stopTarget() const
{
    return m_merger;
}

QTKBaseStopThread* QTKMergeConverter::creageStopThread()
{
    return new QTKMergerStopObject;
}

// Queries go straight to the merger, so callers must only ask while m_merger is set.
bool QTKMergeConverter::codecIs(CodecQuery query) const
{
    switch (query) {
    case CodecQuery::Running:
        return devcodec_merger_is_running(m_merger);
    case CodecQuery::Paused:
        return devcodec_merger_is_paused(m_merger);
    case CodecQuery::Finished:
        return devcodec_merger_is_finished(m_merger);
    case CodecQuery::Stopped:
        return devcodec_merger_is_stopped(m_merger);
    case CodecQuery::Succeeded:
        return devcodec_merger_succeeded(m_merger);
    }
    return false;
}

void QTKMergeConverter::codecProgress(int64_t* done, int64_t* total) const
{
    devcodec_merger_progress(m_merger, done, total);
}

void QTKMergeConverter::stopCodec()
{
    devcodec_merger_stop(m_merger);
}

void QTKMergeConverter::run()
{
    setProcessState(Started);
    emit emitConvertState(Converting);
    bool stopped = false;
    // pollUntilEnd sets stopped when a stop ended the polling; the stop helper is then waited for
    // before the state is reported.
    const bool success = pollUntilEnd(&stopped);
    if (stopped)
        waitForStopThread();
    // A merge that could not write its file fails rather than finishes.
    endRun(stopped ? Stopped : success ? Finished : Failed);
}
