#include "WorkerProber.h"

#include "AnswerNumbers.h"
#include "MediaWorker.h"
#include "Picture.h"
#include "WorkerRecord.h"

#include <cstdlib>
#include <cstring>

namespace ravel {

namespace {

// What the kept worker may write to any ask's result: a thumbnail, a packet
// walk, the facts of a file with its covers.
constexpr int64_t kKeptResultBytes = 64LL * 1024 * 1024;

} // namespace

bool WorkerProber::open(ReadStream* stream)
{
    std::string view;
    const int descriptor = stream ? stream->workerView(&view) : -1;
    if (descriptor < 0)
        return false;
    std::string answer;
    ProbeFacts read;
    std::lock_guard<std::mutex> asking(m_askMutex);
    const int64_t fileBytes = stream->size();
    // Each fact checked as it is read: what follows one not believed is never read.
    const auto takeFacts = [fileBytes, &read](int from, int64_t size) {
        RecordReader record(from, static_cast<size_t>(size));
        return readFacts(record, fileBytes, &read);
    };
    if (m_session.start("probe:" + view, descriptor, limitsOf(LimitSet::Open, kKeptResultBytes),
                        mostFactsBytes(fileBytes), &answer, takeFacts)
            != MediaWorker::Outcome::Done
        || read.sizes.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facts = std::move(read);
    m_view = view;
    m_descriptor = descriptor;
    m_fileBytes = fileBytes;
    m_stream = holdStream(stream);
    return true;
}

const std::string& WorkerProber::formatName() const
{
    return m_facts.formatName;
}

bool WorkerProber::hasAudio() const
{
    return m_facts.hasAudio;
}

bool WorkerProber::hasPicture() const
{
    return m_facts.hasPicture;
}

const MediaProber::Metadata* WorkerProber::metadata(const std::string& key) const
{
    const auto found = m_facts.metadata.find(key);
    return found == m_facts.metadata.end() ? nullptr : &found->second;
}

bool WorkerProber::selectImage(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // One picture but a HEIF file's: the first, when there is a picture.
    const bool heif = m_facts.formatName == "HEIC";
    if (index < 0 || index >= static_cast<int>(m_facts.sizes.size()) || (!heif && !m_facts.hasPicture)
        || m_facts.sizes[static_cast<size_t>(index)].first < 0)
        return false;
    m_selected = index;
    return true;
}

std::pair<int, int> WorkerProber::storedSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unopened prober (the empty one) has no picture.
    if (m_facts.sizes.empty())
        return {0, 0};
    const std::pair<int, int> size = m_facts.sizes[static_cast<size_t>(m_selected)];
    return swapsSides(m_facts.rotation) ? std::make_pair(size.second, size.first) : size;
}

int WorkerProber::width() const
{
    return storedSize().first;
}

int WorkerProber::height() const
{
    return storedSize().second;
}

void WorkerProber::orientation(int* rotation, int* mirror) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (rotation)
        *rotation = m_facts.rotation;
    if (mirror)
        *mirror = m_facts.mirror;
}

void WorkerProber::setOrientation(int rotation, int mirror)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facts.rotation = ((rotation / 90 * 90) % 360 + 360) % 360;
    m_facts.mirror = mirror ? 1 : 0;
}

int64_t WorkerProber::duration() const
{
    return m_facts.duration;
}

bool WorkerProber::canSeek() const
{
    return m_facts.canSeek;
}

unsigned WorkerProber::videoCodec() const
{
    return m_facts.videoCodec;
}

unsigned WorkerProber::audioCodec() const
{
    return m_facts.audioCodec;
}

const std::vector<MediaProber::Chapter>& WorkerProber::chapters() const
{
    return m_facts.chapters;
}

int64_t WorkerProber::statedDuration() const
{
    return m_facts.statedDuration;
}

MediaWorker::Outcome WorkerProber::runAsk(const std::string& ask, const WorkerLimits& limits, std::string* answer,
                                          const MediaWorker::ResultTaker& take)
{
    // The kept worker has the open's limits, and room for a result of no more than kKeptResultBytes.
    const bool keptFits = limits.cpuMilliseconds <= limitsOf(LimitSet::Open).cpuMilliseconds
                          && limits.resultBytes <= kKeptResultBytes;
    std::lock_guard<std::mutex> asking(m_askMutex);
    if (keptFits && m_session.kept()) {
        const MediaWorker::Outcome kept = m_session.ask(ask, limits.resultBytes, answer, take);
        if (kept != MediaWorker::Outcome::Unavailable)
            return kept;
    }
    const size_t colon = ask.find(':');
    const std::string job = ask.substr(0, colon) + ":" + m_view + (colon == std::string::npos ? "" : ask.substr(colon));
    return MediaWorker::run(job, m_descriptor, limits, answer, take);
}

unsigned char* WorkerProber::decodeFrame(int64_t time, int width, int height)
{
    std::string ask;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_facts.hasPicture)
            return nullptr;
        ask = "frame:" + std::to_string(m_selected) + ":" + std::to_string(time) + ":" + std::to_string(width) + ":"
            + std::to_string(height) + ":" + std::to_string(m_facts.rotation) + ":" + std::to_string(m_facts.mirror);
    }
    // A frame at a size asked for is a thumbnail, whatever the picture's
    // size: under the open's limits and no larger than asked. A picture too
    // costly for them has no thumbnail (a phone photo has one stored). A
    // frame at its own size is a whole picture's decode.
    const bool sized = width > 0 && height > 0;
    const int64_t most = int64_t(kBmpHeaderSize) + kMaxPicturePixels * 4;
    const WorkerLimits limits
        = sized ? limitsOf(LimitSet::Open, std::min<int64_t>(most, int64_t(kBmpHeaderSize) + int64_t(width) * height * 4))
                : limitsOf(LimitSet::WholePicture, most);
    std::string answer;
    std::vector<uint8_t> bmp;
    if (runAsk(ask, limits, &answer, MediaWorker::intoBytes(&bmp)) != MediaWorker::Outcome::Done
        || !isWholeBmp(bmp.data(), bmp.size()))
        return nullptr;
    auto* frame = static_cast<unsigned char*>(std::malloc(bmp.size()));
    if (frame)
        std::memcpy(frame, bmp.data(), bmp.size());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_decodedTime = time;
    return frame;
}

unsigned char* WorkerProber::currentPicture(int width, int height)
{
    int64_t time = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        time = m_decodedTime;
    }
    return decodeFrame(time, width, height);
}

void WorkerProber::walkPackets()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_descriptor < 0) // unopened: no file to walk
            return;
    }
    std::string answer;
    // No more records than the file has bytes: a larger result is refused unread.
    const WorkerLimits limits = limitsOf(LimitSet::Open, mostWalkRecords(m_fileBytes) * kWalkRecordBytes);
    int64_t cut = 0;
    std::vector<PacketTimes> packets;
    const auto takePackets = [this, &packets](int from, int64_t size) {
        RecordReader record(from, static_cast<size_t>(size));
        return readPackets(record, m_fileBytes, &packets);
    };
    // Every packet checked against what the file can hold as it is read, or the walk hands back none.
    if (runAsk("packets", limits, &answer, takePackets) != MediaWorker::Outcome::Done
        || !readAnswerNumbers(answer, 1, &cut) || (cut != 0 && cut != 1))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_packets = std::move(packets);
    m_cut = cut == 1;
}

bool WorkerProber::readPacket(int64_t* presentation, int64_t* decoding, int64_t* duration)
{
    // The whole walk is one job, asked before the state is locked; a walk the
    // worker did not finish hands back nothing.
    std::call_once(m_walked, [this] { walkPackets(); });
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nextPacket >= m_packets.size())
        return false;
    const PacketTimes& packet = m_packets[m_nextPacket++];
    *presentation = packet.presentation;
    *decoding = packet.decoding;
    *duration = packet.duration;
    return true;
}

bool WorkerProber::packetsCut() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cut;
}

} // namespace ravel
