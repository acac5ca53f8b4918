#include "WorkerAudioReader.h"

#include "MediaWorker.h"
#include "WorkerRecord.h"

#include <cstdlib>

namespace ravel {

bool WorkerAudioReader::open(ReadStream* stream)
{
    m_remote = false;
    m_frames.clear();
    m_next = 0;
    m_duration = 0;
    std::string view;
    const int descriptor = stream ? stream->workerView(&view) : -1;
    if (descriptor < 0)
        return m_local.open(stream);
    const WorkerLimits limits = limitsOf(LimitSet::AudioReader, kMaxWalkRecords * kWalkRecordBytes);
    std::string answer;
    std::vector<uint8_t> records;
    if (MediaWorker::run("audio:" + view, descriptor, limits, &answer, &records) != MediaWorker::Outcome::Done
        || records.size() % kWalkRecordBytes != 0 || answer.compare(0, 5, "done ") != 0)
        return false;
    RecordReader record(records.data(), records.size());
    while (!record.atEnd()) {
        AudioFrame frame;
        frame.time = record.takeNumber();
        frame.duration = record.takeNumber();
        frame.peak = static_cast<float>(record.takeReal());
        m_frames.push_back(frame);
    }
    m_duration = std::strtoll(answer.c_str() + 5, nullptr, 10);
    m_remote = true;
    return true;
}

std::unique_ptr<AudioFrame> WorkerAudioReader::read()
{
    if (!m_remote)
        return m_local.read();
    return m_next < m_frames.size() ? std::make_unique<AudioFrame>(m_frames[m_next++]) : nullptr;
}

bool WorkerAudioReader::rewind()
{
    if (!m_remote)
        return m_local.rewind();
    m_next = 0;
    return true;
}

} // namespace ravel
