#pragma once

// FFmpeg's demuxers read a ReadStream through FormatInput, which keeps its own
// position and its own hold on the stream; and where a stream's media ends.

#include "ReadStream.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

struct AVFormatContext;
struct AVPacket;

namespace ravel {

// What a walk over every packet of one file may read in all (the real
// duration, the audio reader): far beyond any attachment's sound.
constexpr int64_t kPacketWalkBytes = 128 * 1024 * 1024;

// An FFmpeg demuxer context reading a stream; closes everything it opened.
// Opening and each readFrame are bounded in the bytes they read and in time:
// a file of zeros behind a valid head would otherwise be read to its end into
// one packet. Past a bound FFmpeg sees the read fail, as for a damaged file.
class FormatInput
{
public:
    // interrupt, when given, aborts blocking reads once it turns true.
    FormatInput(ReadStream* stream, const std::atomic<bool>* interrupt = nullptr);
    ~FormatInput();
    FormatInput(const FormatInput&) = delete;
    FormatInput& operator=(const FormatInput&) = delete;

    // Opens the container and reads its stream information; with
    // findStreamInfo false only the container's header is read.
    bool open(bool findStreamInfo = true);
    // Reads the stream information after open(false).
    bool probeStreams();
    AVFormatContext* context() const { return m_context; }
    // av_read_frame within the bounds of one packet.
    int readFrame(AVPacket* packet);
    // Bounds what all readFrame calls together read, for loops over every
    // packet; past it the stream is exhausted.
    void limitPackets(int64_t bytes) { m_packetBytesLeft = bytes; }
    // True when reading stopped at a bound rather than at the file's end.
    bool exhausted() const { return m_exhausted; }

private:
    using Clock = std::chrono::steady_clock;

    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);
    static int interrupted(void* opaque);
    // Reads from here on stop after bytes or the time budget.
    void bound(int64_t bytes);
    void unbound();

    StreamPtr m_stream;
    const std::atomic<bool>* m_interrupt;
    int64_t m_position = 0;
    int64_t m_end = 0;
    bool m_sizeKnown = true; // false for an address whose server sent no length
    AVFormatContext* m_context = nullptr;
    int64_t m_bytesLeft = INT64_MAX;
    int64_t m_packetBytesLeft = INT64_MAX;
    bool m_exhausted = false;
    Clock::time_point m_deadline = Clock::time_point::max();
};

// Where the media of a stream ends: its size, or the start of a long run of
// zeros (a head of media padded to an absurd size, whatever follows the
// zeros); a container that states its extent (WAV, AIFF, CAF, AU, W64, MP4,
// MOV, Matroska) always its size, its zeros being silence. -1 for an address
// whose size is unknown. Reads a few small blocks, whatever the size.
int64_t mediaEnd(ReadStream* stream);

// The head of a stream, for sniffing its type.
int64_t readHead(ReadStream* stream, unsigned char* head, int64_t length);

// The clockwise turn and the mirror (0 or 1) a JPEG's EXIF orientation asks
// of its picture; 0 and 0 for other bytes.
void jpegOrientation(ReadStream* stream, int* rotation, int* mirror);

} // namespace ravel
