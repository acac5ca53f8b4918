#pragma once

// A prober as the program holds it. A file's prober opens in a media worker,
// which sends back what the open learnt (ProbeFacts) once; every question is
// then answered from those facts. The worker's process is kept while the
// prober is open (WorkerSession): frames and the packet walk are asks of it,
// the picture coming back through its shared result; once it has ended (at
// its deadline, say) each is a job in a new worker, which opens the file
// again. A whole picture's decode always gets a worker under its own limits.
// The program never opens the file with FFmpeg or libheif itself. Bytes in
// memory (a song's cover) go to the worker as a memory file. One never opened
// answers as an empty prober, asking no worker. Locks: the ask's before the
// state's, never the other way.

#include "ProbeFacts.h"
#include "Prober.h"
#include "WalkRecords.h"
#include "WorkerSession.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ravel {

class WorkerProber : public Prober
{
public:
    // stream has a worker's view (ReadStream::workerView).
    bool open(ReadStream* stream);

    const std::string& formatName() const override;
    bool hasAudio() const override;
    bool hasPicture() const override;
    const MediaProber::Metadata* metadata(const std::string& key) const override;
    bool selectImage(int index) override;
    int width() const override;
    int height() const override;
    void orientation(int* rotation, int* mirror) const override;
    void setOrientation(int rotation, int mirror) override;
    int64_t duration() const override;
    bool canSeek() const override;
    unsigned videoCodec() const override;
    unsigned audioCodec() const override;
    const std::vector<MediaProber::Chapter>& chapters() const override;
    unsigned char* decodeFrame(int64_t time, int width, int height) override;
    unsigned char* currentPicture(int width, int height) override;
    bool readPacket(int64_t* presentation, int64_t* decoding, int64_t* duration) override;
    bool packetsCut() const override;
    int64_t statedDuration() const override;

private:
    // The kept worker's answer to ask, else a new worker's to NAME:VIEW:REST.
    MediaWorker::Outcome runAsk(const std::string& ask, const WorkerLimits& limits, std::string* answer,
                                const MediaWorker::ResultTaker& take);
    std::pair<int, int> storedSize() const;
    void walkPackets();

    WorkerSession m_session;
    std::mutex m_askMutex; // one ask of the kept worker at a time
    StreamPtr m_stream; // a file's, whose descriptor each job gets
    std::string m_view;
    int m_descriptor = -1; // of the file under m_stream
    int64_t m_fileBytes = 0; // what the worker's numbers are checked against
    ProbeFacts m_facts;
    mutable std::mutex m_mutex;
    int m_selected = 0;
    int64_t m_decodedTime = 0;
    std::vector<PacketTimes> m_packets;
    size_t m_nextPacket = 0;
    std::once_flag m_walked;
    bool m_cut = false;
};

} // namespace ravel
