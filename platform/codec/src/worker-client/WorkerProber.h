#pragma once

// A prober as the program holds it. A file's prober opens in a media worker,
// which sends back what the open learnt (ProbeFacts) once; every question is
// then answered from those facts. The worker's process is kept while the
// prober is open (WorkerSession): frames and the packet walk are asks of it,
// the picture coming back through its shared result; once it has ended (at
// its deadline, say) each is a job in a new worker, which opens the file
// again. A whole picture's decode always gets a worker under its own limits.
// The program never opens the file with FFmpeg or libheif itself. Bytes in
// memory (a song's cover) go to the worker as a memory file; a web address's
// stream is probed in the program.

#include "MediaProber.h"
#include "ProbeFacts.h"
#include "WorkerSession.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ravel {

class WorkerProber
{
public:
    bool open(ReadStream* stream);
    void close();

    const std::string& formatName() const;
    bool hasAudio() const;
    bool hasPicture() const;
    const MediaProber::Metadata* metadata(const std::string& key) const;
    bool selectImage(int index);
    int width() const;
    int height() const;
    void orientation(int* rotation, int* mirror) const;
    void setOrientation(int rotation, int mirror);
    int64_t duration() const;
    bool canSeek() const;
    unsigned videoCodec() const;
    unsigned audioCodec() const;
    const std::vector<MediaProber::Chapter>& chapters() const;
    unsigned char* decodeFrame(int64_t time, int width, int height);
    unsigned char* currentPicture(int width, int height);
    bool readPacket(int64_t* presentation, int64_t* decoding, int64_t* duration);
    bool packetsCut() const;
    int64_t statedDuration() const;

private:
    struct Packet
    {
        int64_t presentation;
        int64_t decoding;
        int64_t duration;
    };

    // The kept worker's answer to ask, else a new worker's to NAME:VIEW:REST.
    MediaWorker::Outcome runAsk(const std::string& ask, const WorkerLimits& limits, std::string* answer,
                                std::vector<uint8_t>* result);
    std::pair<int, int> storedSize() const;
    void walkPackets();

    MediaProber m_local; // a stream over no file
    WorkerSession m_session;
    std::mutex m_askMutex; // one ask of the kept worker at a time
    StreamPtr m_stream; // a file's, whose descriptor each job gets
    std::string m_view;
    int m_descriptor = -1; // of the file under m_stream
    ProbeFacts m_facts;
    mutable std::mutex m_mutex;
    int m_selected = 0;
    int64_t m_decodedTime = 0;
    std::vector<Packet> m_packets;
    size_t m_nextPacket = 0;
    bool m_walked = false;
    bool m_cut = false;
};

} // namespace ravel
