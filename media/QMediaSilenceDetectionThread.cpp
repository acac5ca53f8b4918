/*
 * Runs on the worker thread. It opens the file through a decrypting stream and reads its audio
 * frame by frame. scanRuns records each stretch of sound at least validLen long, and joinRuns
 * merges stretches whose gaps are shorter than silenceLen. startDetect stores the parameters and
 * starts the thread, and run publishes the pairs to m_result, which getValidSection copies out.
 * Progress goes out as whole percentages of the duration.
 */
#include "QMediaSilenceDetectionThread.h"

#include "MMLog.h"
#include "QTKMediaInterface.h"
#include "ravel_codec.h"

#include <QFileInfo>

namespace {

constexpr int kReaderKind = 2;
constexpr double kSilenceThreshold = 0.001;
// The decoder settles within the first five seconds; the scan starts after it.
constexpr long long kWarmUpTime = 5000001;

// Where a frame of length from time ends; at time when its length is below
// zero or the end would pass 64 bits.
long long endOf(long long time, long long length)
{
    long long end = 0;
    return length > 0 && !__builtin_add_overflow(time, length, &end) ? end : time;
}

} // namespace

QMediaSilenceDetectionThread::QMediaSilenceDetectionThread(QObject* parent) : QTKStoppableThread(parent) {}

QMediaSilenceDetectionThread::~QMediaSilenceDetectionThread()
{
    stopDetect();
}

void QMediaSilenceDetectionThread::getValidSection(QList<long long>& list) const
{
    list = m_result;
}

bool QMediaSilenceDetectionThread::startDetect(QString filePath, long long silenceLen, long long validLen)
{
    // Parameters are stored before start(), so run sees this job's values, and getValidSection
    // gives an empty list until run finishes.
    beginJob();
    m_filePath = filePath;
    m_silenceLen = silenceLen;
    m_validLen = validLen;
    m_result.clear();
    start(QThread::InheritPriority);
    return true;
}

bool QMediaSilenceDetectionThread::stopDetect()
{
    return stopJob();
}

void QMediaSilenceDetectionThread::run()
{
    QList<long long> sections;
    devcodec_stream_t* stream = nullptr;
    devcodec_audio_reader_t* reader = nullptr;
    // A missing path, or a stream that cannot be created, leaves stream null and the result empty.
    if (!m_filePath.isEmpty() && QFileInfo::exists(m_filePath))
        stream = static_cast<devcodec_stream_t*>(
            QTKMediaInterface::createDecryptStream(m_filePath.toUtf8().constData(), 0));
    if (stream) {
        reader = devcodec_audio_reader_create(kReaderKind);
        devcodec_audio_reader_set_option(reader, 1, 3);
        const bool opened = devcodec_audio_reader_open_stream(reader, stream, 0, 0, 0, 1)
            && devcodec_audio_reader_check(reader);
        const long long duration = opened ? devcodec_audio_reader_duration(reader) : 0;
        // A stream that fails to open or check, or that reports no positive duration, yields no
        // sections.
        if (duration > 0) {
            devcodec_audio_reader_set_option(reader, 1, -50);
            long long mediaEnd = 0;
            const QList<long long> runs = scanRuns(reader, duration, &mediaEnd);
            sections = joinRuns(runs, mediaEnd);
        }
    }
    devcodec_audio_reader_release(reader);
    devcodec_stream_release(stream);
    // A stopped job publishes an empty list rather than a partial one.
    m_result = m_stop ? QList<long long>() : sections;
    finishJob();
}

QList<long long> QMediaSilenceDetectionThread::scanRuns(void* handle, long long duration, long long* mediaEnd)
{
    auto* reader = static_cast<devcodec_audio_reader_t*>(handle);
    devcodec_audio_frame_t* frame = devcodec_audio_reader_read(reader);
    // Frames are read and dropped up to kWarmUpTime, and then the reader rewinds, so runs are
    // still measured from the file's start.
    while (frame && devcodec_audio_frame_time(frame) < kWarmUpTime) {
        devcodec_audio_frame_release(frame);
        frame = devcodec_audio_reader_read(reader);
    }
    devcodec_audio_frame_release(frame);
    devcodec_audio_reader_rewind(reader);
    frame = devcodec_audio_reader_read(reader);

    QList<long long> runs;
    long long open = -1;
    int lastProgress = 0;
    long long t = 0;
    long long d = 0;
    // previous starts as the opposite of the first frame, so that frame always counts as a change.
    // Sound there opens a run at its time, and silence, or no frame at all, opens nothing.
    bool previous = !(frame ? devcodec_audio_frame_is_silent(frame, kSilenceThreshold) : true);
    while (!m_stop) {
        bool silent = true;
        if (frame) {
            // Before the start is the start: every time and difference of them stays within 64 bits.
            t = qMax<long long>(0, devcodec_audio_frame_time(frame));
            d = devcodec_audio_frame_duration(frame);
            silent = devcodec_audio_frame_is_silent(frame, kSilenceThreshold);
        } else {
            t = endOf(t, d); // the end closes any open run
        }
        const double done = double(t) * 100 / double(duration);
        // Progress is t as a share of the duration, capped at 100 and emitted only when its whole
        // percent rises.
        const int progress = done >= 100 ? 100 : static_cast<int>(done);
        if (progress > lastProgress) {
            lastProgress = progress;
            emit emitProgress(progress);
        }
        MMLog("-=-=-=1111-=-=- %s %lld", silent ? "true" : "false", t);
        if (silent != previous) {
            // Sound turning to silence closes the run opened at open. A run from 2.0 s to 2.5 s is
            // dropped when validLen is one second.
            if (silent && open >= 0) {
                MMLog("-=-=--------******************=-=-=- %f %f %lld", double(open) / duration,
                      double(t) / duration, t - open);
                if (t - open >= m_validLen) {
                    MMLog("-------------------------------------------------->");
                    runs << open << t;
                }
            } else if (!silent) {
                open = t;
            }
            previous = silent;
        }
        if (!frame)
            break;
        devcodec_audio_frame_release(frame);
        frame = devcodec_audio_reader_read(reader);
    }
    devcodec_audio_frame_release(frame);
    *mediaEnd = t;
    return runs;
}

QList<long long> QMediaSilenceDetectionThread::joinRuns(QList<long long> runs, long long mediaEnd) const
{
    QList<long long> sections;
    if (runs.isEmpty())
        return sections;
    // Without a positive silence length every gap would split: take the file whole.
    if (m_silenceLen <= 0)
        return {0, mediaEnd};
    // A first run that starts within silenceLen of 0 is stretched back to 0. A last run that ends
    // within silenceLen of mediaEnd is stretched to it.
    if (runs.first() < m_silenceLen)
        runs.first() = 0;
    if (mediaEnd - runs.last() < m_silenceLen)
        runs.last() = mediaEnd;
    long long sectionStart = runs.first();
    long long previousEnd = runs.first();
    // Walks the (start, end) pairs and splits wherever a gap is at least silenceLen. Take
    // silenceLen 1 s, runs 0.5–3, 3.4–6 and 8–9, and mediaEnd 9.5: the ends snap to 0 and 9.5, the
    // 0.4 s gap joins, and the 2 s gap splits, giving 0–6 and 8–9.5.
    for (int i = 0; i + 1 < runs.size() && !m_stop; i += 2) {
        if (runs[i] - previousEnd >= m_silenceLen) {
            sections << sectionStart << previousEnd;
            sectionStart = runs[i];
        }
        previousEnd = runs[i + 1];
    }
    // Pushes the section still open. After a stop mid-loop this is a partial list, which run then
    // discards.
    if (sectionStart < previousEnd)
        sections << sectionStart << previousEnd;
    return sections;
}
