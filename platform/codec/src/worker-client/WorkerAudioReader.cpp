#include "WorkerAudioReader.h"

#include "AnswerNumbers.h"
#include "FileTimes.h"
#include "MediaWorker.h"
#include "WalkRecords.h"
#include "WorkerRecord.h"

namespace ravel {

bool WorkerAudioReader::open(ReadStream* stream)
{
    m_remote = false;
    m_local.reset();
    m_frames.clear();
    m_next = 0;
    m_duration = 0;
    std::string view;
    const int descriptor = stream ? stream->workerView(&view) : -1;
    if (descriptor < 0) {
        m_local = m_openLocal ? m_openLocal(stream) : nullptr;
        return m_local != nullptr;
    }
    const int64_t fileBytes = stream->size();
    // No more frames than the file has bytes: a larger result is refused unread.
    const WorkerLimits limits = limitsOf(LimitSet::AudioReader, mostWalkRecords(fileBytes) * kWalkRecordBytes);
    std::string answer;
    int64_t duration = 0;
    // The duration, then every frame as it is read, checked against what the file can hold, or none taken.
    const auto takeFrames = [&answer, &duration, fileBytes, this](int from, int64_t size) {
        RecordReader record(from, static_cast<size_t>(size));
        return readAnswerNumbers(answer, 1, &duration) && isDurationOfFile(duration, fileBytes)
               && readSoundFrames(record, fileBytes, &m_frames);
    };
    if (MediaWorker::run("audio:" + view, descriptor, limits, &answer, takeFrames) != MediaWorker::Outcome::Done)
        return false;
    m_duration = duration;
    m_remote = true;
    return true;
}

std::unique_ptr<AudioFrame> WorkerAudioReader::read()
{
    if (!m_remote)
        return m_local ? m_local->read() : nullptr;
    return m_next < m_frames.size() ? std::make_unique<AudioFrame>(m_frames[m_next++]) : nullptr;
}

bool WorkerAudioReader::rewind()
{
    if (!m_remote)
        return m_local && m_local->rewind();
    m_next = 0;
    return true;
}

} // namespace ravel
